// How much faster than real time a whole recorded game replays headless. Each
// iteration forks a process of its own, and that child replays the golden run
// and ends the way the game ends, so process start-up is not counted but the
// fork and exit are. The forking is done by kaplix_replay_forker (see
// replay_forker.cpp for why), which this benchmark starts once for each run.
//
// Run from a Release build: ./build/bench/bench/kaplix_replay_bench
// times_real_time counts the time from the fork to the end of the wait, and
// wall_us that time for one replay; cpu_times_real_time the replaying
// process's own processor time, which a busy machine moves far less, and
// child_cpu_us that time for one replay; page_faults the pages it touched
// first (a copy, a fresh page or a page of the program mapped again).
// forkAndExit is the floor under all of them.

#include "bench/replay_forker.h"

#include <benchmark/benchmark.h>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* FORKER_NAME = "kaplix_replay_forker";

// A new process is placed on the idlest core, so each child would start cold,
// and on a virtual machine often on a core the host has let sleep, whose wake
// would count as the replay's. Kept on the benchmark's core, which the
// forker and its children inherit, each child runs where its parent waits.
void stayOnThisCore() {
    int core = sched_getcpu();
    if (core < 0)
        return;
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(core, &only);
    sched_setaffinity(0, sizeof only, &only);
}

// The forker is built beside the benchmark, and a copy of the two kept
// together elsewhere (to compare builds) uses its own.
std::string forkerProgram() {
    std::string self(PATH_MAX, '\0');
    ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0)
        return FORKER_NAME;
    self.resize(static_cast<size_t>(length));
    return self.substr(0, self.rfind('/') + 1) + FORKER_NAME;
}

// One kaplix_replay_forker, for one benchmark's iterations.
class Forker {
  public:
    // An empty replay makes children that end at once.
    explicit Forker(const std::string& replay) {
        int requests[2], results[2];
        if (pipe2(requests, O_CLOEXEC) != 0)
            return;
        if (pipe2(results, O_CLOEXEC) != 0) {
            close(requests[0]);
            close(requests[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, requests[0], REQUESTS_FD);
        posix_spawn_file_actions_adddup2(&actions, results[1], RESULTS_FD);
        // A request to a forker that has ended is an error to report, not a
        // signal that ends the benchmark; the forker itself keeps the default.
        std::signal(SIGPIPE, SIG_IGN);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        program_ = forkerProgram();
        char* argv[] = {program_.data(),
                        replay.empty() ? nullptr : const_cast<char*>(replay.c_str()), nullptr};
        if (posix_spawn(&pid_, program_.c_str(), &actions, &attributes, argv, environ) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(requests[0]);
        close(results[1]);
        requests_ = requests[1];
        results_ = results[0];
    }

    ~Forker() {
        close(requests_);
        close(results_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }

    bool started() const { return pid_ > 0; }
    const std::string& program() const { return program_; }

    // False once the forker has ended, having said why on standard error.
    bool fork(ForkedRun& run) {
        char request = 0;
        return write(requests_, &request, 1) == 1 && read(results_, &run, sizeof run) == sizeof run;
    }

  private:
    std::string program_;
    pid_t pid_ = -1;
    int requests_ = -1;
    int results_ = -1;
};

struct ChildCosts {
    double seconds = 0;
    double cpuSeconds = 0;
};

ChildCosts timeChildren(benchmark::State& state, const std::string& replay) {
    ChildCosts costs;
    double faults = 0;
    stayOnThisCore();
    Forker forker(replay);
    if (!forker.started()) {
        state.SkipWithError(("cannot start " + forker.program()).c_str());
        return costs;
    }
    for (auto _ : state) {
        ForkedRun run;
        if (!forker.fork(run)) {
            state.SkipWithError("kaplix_replay_forker ended; its message is above");
            break;
        }
        if (!run.endedCleanly)
            state.SkipWithError("the child did not end cleanly");
        costs.seconds += run.seconds;
        costs.cpuSeconds += run.cpuSeconds;
        faults += run.faults;
    }
    state.counters["wall_us"] = costs.seconds * 1e6 / state.iterations();
    state.counters["child_cpu_us"] = costs.cpuSeconds * 1e6 / state.iterations();
    state.counters["page_faults"] = faults / state.iterations();
    return costs;
}

void replayWholeGame(benchmark::State& state, const char* name) {
    std::string base = std::string(KAPLIX_GOLDEN_DIR) + "/" + name;
    std::ifstream dump(base + ".state.json");
    double recordedSeconds = nlohmann::json::parse(dump)["ms"].get<double>() / 1000;
    ChildCosts costs = timeChildren(state, base + ".kpr");
    state.counters["times_real_time"] = recordedSeconds * state.iterations() / costs.seconds;
    state.counters["cpu_times_real_time"] = recordedSeconds * state.iterations() / costs.cpuSeconds;
}

// What every replay above pays before it does anything: the fork's copied
// pages and the exit, in a child that starts the replay and ends at once.
void forkAndExit(benchmark::State& state) {
    timeChildren(state, "");
}

// Iterations counted by the wall clock: the benchmark's own thread only waits.
void byTheWallClock(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK_CAPTURE(replayWholeGame, four_row_clears, "four-row-clears")->Apply(byTheWallClock);
BENCHMARK_CAPTURE(replayWholeGame, slow_fade_and_erase, "slow-fade-and-erase")
    ->Apply(byTheWallClock);
BENCHMARK_CAPTURE(replayWholeGame, game_over, "game-over")->Apply(byTheWallClock);
BENCHMARK_CAPTURE(replayWholeGame, new_record, "new-record")->Apply(byTheWallClock);
BENCHMARK(forkAndExit)->Apply(byTheWallClock);
