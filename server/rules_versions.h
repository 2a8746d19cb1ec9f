// The program versions whose recordings this server can replay: those that
// play by the same rules as the game it was built with. A recording names the
// version that made it; one of any other version is refused, not guessed at.
#pragma once

#include <string>

// Called by the verifier before it replays anything.
bool rulesReplayable(const std::string& version);
// The same list for people, as the refusal names it.
extern const char* const RULES_VERSIONS_TEXT;
