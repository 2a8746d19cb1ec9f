// How much faster than real time a whole recorded game replays headless. Each
// iteration forks, and the child replays the golden run and ends the way the
// game ends, so process start-up is not counted but the fork and exit are.
//
// Run from a Release build: ./build/bench/bench/kaplix_replay_bench
// times_real_time counts the time from the fork to the end of the wait;
// cpu_times_real_time the replaying process's own processor time, which a
// busy machine moves far less; child_cpu_us that time for one replay, and
// page_faults the pages it touched first (a copy, a fresh page or a page of
// the program mapped again). forkAndExit is the floor under all of them.

#include "flow/main_loop.h"
#include "machine/file_services.h"
#include "machine/run.h"
#include "replay/replay_backend.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ChildCosts {
    double seconds = 0;    // from each fork to the end of its wait
    double cpuSeconds = 0; // the children's own processor time
    double faults = 0;
};

// Larger than any free block the benchmark's own work leaves, and served from
// the heap, not by a mapping of its own.
constexpr size_t SETTLING_REQUEST = 100000;

// The benchmark's own parsing and set-up leave freed blocks waiting to be
// sorted into the allocator's lists. A child's first allocation would sort
// them, writing into a dozen of the parent's heap pages and paying a copy of
// each: a cost of this benchmark, not of the replay. One large request here
// sorts them once, in the parent.
void settleHeap() {
    void* block = std::malloc(SETTLING_REQUEST);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

// A new process is placed on the idlest core, so each child would start cold,
// and on a virtual machine often on a core the host has let sleep, whose wake
// would count as the replay's. Kept on the benchmark's core, each child runs
// where its parent waits for it.
void stayOnThisCore() {
    int core = sched_getcpu();
    if (core < 0)
        return;
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(core, &only);
    sched_setaffinity(0, sizeof only, &only);
}

// Forks for each iteration; the child runs body, which ends the process.
template <typename Body> ChildCosts timeChildren(benchmark::State& state, Body body) {
    ChildCosts costs;
    stayOnThisCore();
    settleHeap();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child == 0)
            body();
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        costs.cpuSeconds += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                            usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
        costs.faults += usage.ru_minflt + usage.ru_majflt;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the child did not end cleanly");
        costs.seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["child_cpu_us"] = costs.cpuSeconds * 1e6 / state.iterations();
    state.counters["page_faults"] = costs.faults / state.iterations();
    return costs;
}

void replayWholeGame(benchmark::State& state, const char* name) {
    std::string base = std::string(KAPLIX_GOLDEN_DIR) + "/" + name;
    std::string error;
    if (!loadReplay({base + ".kpr", KAPLIX_VERSION, ""}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::ifstream dump(base + ".state.json");
    double recordedSeconds = nlohmann::json::parse(dump)["ms"].get<double>() / 1000;
    ChildCosts costs = timeChildren(state, [] {
        useBackend(createReplayBackend(nullptr));
        setDataDirectories({KAPLIX_PICTURE_DIR});
        setQuitHandler([] {
            shutDown();
            exitProgram(0);
        });
        initialiseGlobals();
        runGame();
    });
    state.counters["times_real_time"] = recordedSeconds * state.iterations() / costs.seconds;
    state.counters["cpu_times_real_time"] = recordedSeconds * state.iterations() / costs.cpuSeconds;
}

// What every replay above pays before it does anything: the fork's copied
// pages and the exit, in a child that ends at once the way the game ends.
void forkAndExit(benchmark::State& state) {
    timeChildren(state, [] {
        useBackend(createReplayBackend(nullptr));
        exitProgram(0);
    });
}

} // namespace

BENCHMARK_CAPTURE(replayWholeGame, four_row_clears, "four-row-clears")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replayWholeGame, slow_fade_and_erase, "slow-fade-and-erase")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replayWholeGame, game_over, "game-over")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replayWholeGame, new_record, "new-record")->Unit(benchmark::kMillisecond);
BENCHMARK(forkAndExit)->Unit(benchmark::kMillisecond);
