// Gives the game what a recording holds instead of the machine's input. With
// a window to pace it, it keeps the recorded pace and shows the run, and the
// player's keys are its controls, never the game's: Space holds it and lets
// it go on, 1, 2, 4 and 8 set how many times the recorded pace it goes, R
// starts the program again (machine/restart.h; the window opens where it was)
// to show the run from its start, and Esc, Q or closing the window stops it.
// Without a window it runs as fast as it can. The end handler calls replayGameEnded before it reads
// the clock for the dumps.
#pragma once

#include "machine/backend.h"

#include <string>

struct ReplaySetup {
    std::string path;
    std::string programVersion; // ours: a recording of another warns
    std::string name;           // the path as messages show it, escaped; empty: the path
};
// Reads and checks the file before any backend starts: false, with a message
// in error, when it cannot be used at all.
bool loadReplay(const ReplaySetup& setup, std::string& error);
// The same for a recording already in memory (the verifier's, read from its
// pipe); setup.path is not read.
bool loadReplayBytes(const std::string& bytes, const ReplaySetup& setup, std::string& error);
// pace is the window, or nullptr.
Backend* createReplayBackend(Backend* pace);
void replayGameEnded();
// For a hook that looks at a replay from outside the game, between two of its
// backend calls (the page's test hook): during the look, clock reads get the
// replay's last one and take nothing from the recording, so looking changes
// neither the replay nor where it ends.
void lookAtReplay(bool looking);

// Whether the replay stopped because its recording, not whole, had nothing
// more: the end of a recording taken while the run went on, rather than a
// run that went out of step with it.
bool replayStoppedAtCut();
