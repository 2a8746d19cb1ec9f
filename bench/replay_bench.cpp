// How much faster than real time a whole recorded game replays headless. Each
// iteration forks, and the child replays the golden run and ends the way the
// game ends, so process start-up is not counted but the fork and exit are.
//
// Run from a Release build: ./build/bench/bench/kaplix_replay_bench
// times_real_time counts the time from the fork to the end of the wait;
// cpu_times_real_time the replaying process's own processor time, which a
// busy machine moves far less.

#include "flow/main_loop.h"
#include "machine/file_services.h"
#include "machine/run.h"
#include "replay/replay_backend.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void replayWholeGame(benchmark::State& state, const char* name) {
    std::string base = std::string(KAPLIX_GOLDEN_DIR) + "/" + name;
    std::string error;
    if (!loadReplay({base + ".kpr", KAPLIX_VERSION, ""}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::ifstream dump(base + ".state.json");
    double recordedSeconds = nlohmann::json::parse(dump)["ms"].get<double>() / 1000;
    double seconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child == 0) {
            useBackend(createReplayBackend(nullptr));
            setDataDirectories({KAPLIX_PICTURE_DIR});
            setQuitHandler([] {
                shutDown();
                exitProgram(0);
            });
            initialiseGlobals();
            runGame();
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        cpuSeconds += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                      usage.ru_stime.tv_usec / 1e6;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the replay did not end cleanly");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["times_real_time"] = recordedSeconds * state.iterations() / seconds;
    state.counters["cpu_times_real_time"] = recordedSeconds * state.iterations() / cpuSeconds;
}

} // namespace

BENCHMARK_CAPTURE(replayWholeGame, four_row_clears, "four-row-clears")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replayWholeGame, slow_fade_and_erase, "slow-fade-and-erase")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replayWholeGame, game_over, "game-over")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replayWholeGame, new_record, "new-record")->Unit(benchmark::kMillisecond);
