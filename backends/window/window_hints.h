// What the window says over the picture to help a player along, never in the
// game's screen: a hint at the top of the title for a newcomer's first games
// and one while a new record's initials are asked, and the key help that F1
// brings up. The words only; window_present.cpp draws them.
#pragma once

#include "machine/machine.h"

#include <string>

// Games started from the title with the title's hint shown; from then on the
// title says nothing.
constexpr int GAMES_WITH_TITLE_HINT = 3;

// The hint's lines (split by '\n') for what the game waits for; empty for
// none. newcomer: fewer than GAMES_WITH_TITLE_HINT games started so far.
const char* overlayHint(Awaiting awaiting, bool newcomer);

// The key help's lines, each short enough for the picture's width, naming
// the host keys that press each of the game's keys now: the player's
// bindings (key_bindings.h) counted, a key bound away left out.
std::string keyHelp();

// The count of games started, as kept in its small file between runs
// (beside the window's place, never in the config file). A file that is
// not a count reads as none, its reason in why.
bool parseGamesStarted(const std::string& text, int& games, std::string& why);
std::string formatGamesStarted(int games);
