// What kaplix_replay_bench and kaplix_replay_forker, the program that forks
// its replays, say to each other. The forker reads a byte on REQUESTS_FD for
// each replay, forks it, waits for it and answers with one ForkedRun on
// RESULTS_FD; it ends when REQUESTS_FD ends.
#pragma once

constexpr int REQUESTS_FD = 3;
constexpr int RESULTS_FD = 4;

struct ForkedRun {
    double seconds;    // from the fork to the end of the wait
    double cpuSeconds; // the child's own processor time, the kernel's share too
    double faults;     // the pages the child touched first
    bool endedCleanly;
};
