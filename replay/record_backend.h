// Wraps any backend and writes what the game observes through it to a
// recording file (docs/replay-format.md), as the run goes. The end handler
// calls endRecording before it reads the clock for the dumps, then
// closeRecording.
#pragma once

#include "machine/backend.h"
#include "machine/run.h"

#include <string>
#include <vector>

struct RecordSetup {
    std::string path;
    std::string programVersion;
    std::vector<std::string> arguments;
    std::string name; // the path as messages show it, escaped; empty: the path
};
// nullptr, with the reason in error (without the path), when the file cannot
// be written. It is opened without waiting and must be a regular file or not
// there yet.
Backend* createRecordingBackend(Backend* inner, const RecordSetup& setup, std::string& error);
void endRecording(EndReason reason);
void closeRecording();
// For a hook that looks at a recorded run from outside the game, between two
// of its backend calls (the page's test hook). Starting a look writes out all
// that is recorded so far, a cut file that replays to this point; during the
// look, clock reads get the game's last one and are not recorded, so looking
// changes neither the run nor its recording.
void lookAtRecording(bool looking);
