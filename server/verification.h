// Verification: a submitted recording is replayed by the game's own headless
// engine (kaplix-verify) in a child process, never in the server's address
// space. The child starts with nothing inherited but a pipe each way and
// /dev/null for its messages, no environment, an empty working directory,
// and limits on CPU seconds, memory, open files and file size (zero: it
// writes no file); it is killed past a wall-clock limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct GameResult {
    int64_t score = 0;
    int64_t level = 0;
    int64_t rows = 0;
    int64_t startLevel = 0;
    int64_t pieces = 0;
    int64_t ms = 0;
    std::optional<uint32_t> timeOfDay; // the first game of a run: the time of day it began at
};

struct VerifierLimits {
    std::string program; // the kaplix-verify executable
    std::string dataDir; // the game's pictures, which the replay draws as the run did; empty: the
                         // game's own
    int emptyDir = -1;   // the children's working directory (emptyWorkingDirectory)
    int cpuSeconds = 20;
    int wallSeconds = 60;
    int64_t memoryBytes = int64_t{1} << 30;
    int parallel = 1; // children at once; more submissions wait their turn
};

struct Verdict {
    enum class Kind {
        Games,   // the replay followed the recording: games holds those that ended
        Refused, // not a recording of this game, damaged, another version's rules...
        Failed,  // the verifier itself failed (killed at a limit, gone): the server's fault
    };
    Kind kind = Kind::Failed;
    std::string reason;
    std::vector<GameResult> games;
};

// The children's working directory, as a descriptor: made in the temporary
// directory and removed at once, so that it stays empty (nothing can be made
// in a removed directory) and a server that is killed leaves nothing behind.
// -1 with errno set when it cannot be made. Called once at the server's start.
int emptyWorkingDirectory();
// Called once at the server's start, before any thread is started.
void setVerifierLimits(const VerifierLimits& limits);
// Called by the submission handler, from any thread.
Verdict verifyRecording(const std::string& bytes);
// What the child wrote, as the server reads it: anything that is not a
// report of the expected shape is the verifier's failure, never a crash.
Verdict readVerifierReport(const std::string& report);
