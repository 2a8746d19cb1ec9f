// kaplix_replay_forker [REPLAY.kpr]: forks one replay of REPLAY for each
// request of kaplix_replay_bench (see replay_forker.h) and times it; without
// a replay, each child ends at once, which is the floor under every replay.
//
// The benchmark does not fork its replays itself because a fork copies the
// forking process's mappings, and the child's exit takes them down again:
// on the virtual machines this is measured on, a few microseconds for each.
// The benchmark's process has some fifty, from six shared libraries, which a
// replay never needs; this program is the game alone, linked statically
// where it can be, so that what is timed is the replay and its own process.

#include "bench/replay_forker.h"
#include "flow/main_loop.h"
#include "machine/file_services.h"
#include "machine/machine.h"
#include "machine/run.h"
#include "replay/replay_backend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Larger than any free block the forker's own set-up leaves, and served from
// the heap, not by a mapping of its own.
constexpr size_t SETTLING_REQUEST = 100000;

// Loading the replay leaves freed blocks waiting to be sorted into the
// allocator's lists. A child's first allocation would sort them, writing
// into a dozen of the forker's heap pages and paying a copy of each: a cost
// of this harness, not of the replay. One large request here sorts them once.
void settleHeap() {
    void* block = std::malloc(SETTLING_REQUEST);
    // Kept from being paired away with the free by the optimiser.
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
}

[[noreturn]] void replayWholeGame() {
    useBackend(createReplayBackend(nullptr));
    setDataDirectories({KAPLIX_PICTURE_DIR});
    setQuitHandler([] {
        shutDown();
        exitProgram(0);
    });
    initialiseGlobals();
    runGame();
}

// Starts the replay and ends the way the game ends, doing nothing between.
[[noreturn]] void endAtOnce() {
    useBackend(createReplayBackend(nullptr));
    exitProgram(0);
}

ForkedRun forkOne(bool replay) {
    ForkedRun run{};
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        if (replay)
            replayWholeGame();
        endAtOnce();
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
    run.faults = usage.ru_minflt + usage.ru_majflt;
    run.endedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: kaplix_replay_forker [REPLAY.kpr]\n");
        return 2;
    }
    bool replay = argc == 2;
    std::string error;
    if (replay && !loadReplay({argv[1], KAPLIX_VERSION, ""}, error)) {
        std::fprintf(stderr, "kaplix_replay_forker: %s\n", error.c_str());
        return 1;
    }
    settleHeap();
    char request;
    while (read(REQUESTS_FD, &request, 1) == 1) {
        ForkedRun run = forkOne(replay);
        if (write(RESULTS_FD, &run, sizeof run) != sizeof run)
            return 1;
    }
    return 0;
}
