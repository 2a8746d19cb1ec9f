// What the window costs: the title (every frame changes, the palette cycles)
// and the play screen (a piece falling untouched, about two changed frames a
// second), each for a fixed number of refreshes on the real clock, as CPU per
// changed frame and as a share of a core; and how long a key press takes to
// reach a presented frame. Run it under Xvfb to see the window system's cost,
// or on SDL's offscreen driver; see the README for the side-by-side figures.

#include "backends/window/window_backend.h"
#include "backends/window/window_test_hooks.h"
#include "machine/backend.h"
#include "machine/run.h"
#include "machine/timing.h"
#include "state/artwork.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int TITLE_REFRESHES = 140; // two seconds
constexpr int64_t PLAY_NS = 3 * NS_PER_SECOND;
// The fall interval of the first level, in ticks, and one cell of the well.
constexpr uint32_t FALL_TICKS = 9;
constexpr int LATENCY_PRESSES = 30;

Backend* window() {
    static Backend* backend = [] {
        std::string error;
        Backend* created = createWindowBackend({}, error);
        if (!created) {
            std::fprintf(stderr, "no window: %s\n", error.c_str());
            std::exit(1);
        }
        useBackend(created);
        return created;
    }();
    return backend;
}

double cpuSeconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct Costs {
    double start = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    int64_t machineStart = machineNanoseconds();

    void report(benchmark::State& state, int changedFrames) {
        double all = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
        double own = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
        double elapsed = (machineNanoseconds() - machineStart) / 1e9;
        state.counters["ms_per_frame"] = 1000 * all / changedFrames;
        state.counters["thread_ms_per_frame"] = 1000 * own / changedFrames;
        state.counters["core_pct"] = 100 * all / elapsed;
        state.counters["thread_core_pct"] = 100 * own / elapsed;
        state.counters["frames"] = changedFrames;
        state.SetLabel(windowPresentationPath());
    }
};

void showTitle() {
    window();
    setGraphicsMode();
    std::memcpy(FrameBuffer, TitlePicture, TITLE_PIXELS);
    uploadPalette(TitlePicture + TITLE_PIXELS);
    waitWholeRetrace();
}

// The whole palette turns by one entry at every refresh, as the title's
// glow does over most of the screen.
void title(benchmark::State& state) {
    showTitle();
    uint8_t palette[PALETTE_BYTES];
    readPalette(palette);
    for (auto _ : state) {
        Costs costs;
        for (int i = 0; i < TITLE_REFRESHES; i++) {
            std::rotate(palette + 3, palette + 6, palette + PALETTE_BYTES);
            waitRetraceStart();
            uploadPalette(palette);
            waitRetraceEnd();
        }
        costs.report(state, TITLE_REFRESHES);
    }
}
BENCHMARK(title)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void drawCell(int column, int row, uint8_t colour) {
    for (int y = 0; y < CELL_HEIGHT; y++)
        std::memset(FrameBuffer +
                        screenAt(WELL.x + column * CELL_WIDTH, WELL.y + row * CELL_HEIGHT + y),
                    colour, CELL_WIDTH);
}

// The play loop's own rhythm: one look at the keyboard and one at the clock
// per pass, a cell down at each fall interval.
void play(benchmark::State& state) {
    showTitle();
    for (auto _ : state) {
        Costs costs;
        int row = 0, falls = 0;
        uint32_t fallStart = ticksSinceStart();
        while (machineNanoseconds() - costs.machineStart < PLAY_NS) {
            if (keyPending())
                readKey();
            if (ticksSinceStart() - fallStart < FALL_TICKS)
                continue;
            drawCell(4, row, 0);
            row = (row + 1) % 20;
            drawCell(4, row, 40);
            falls++;
            fallStart = ticksSinceStart();
        }
        costs.report(state, falls);
    }
}
BENCHMARK(play)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A press pushed at a random moment, read by the play loop, which moves a
// cell at once: from the press to the end of the present of that frame.
void keyToPresent(benchmark::State& state) {
    showTitle();
    std::atomic<int64_t> pressedAt{0};
    std::atomic<bool> stop{false};
    std::thread player([&] {
        std::mt19937 random(13);
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::microseconds(60000 + random() % 30000));
            if (pressedAt != 0)
                continue;
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.keysym.scancode = SDL_SCANCODE_LEFT;
            event.key.keysym.sym = SDLK_LEFT;
            pressedAt = std::chrono::steady_clock::now().time_since_epoch().count();
            SDL_PushEvent(&event);
        }
    });
    std::vector<double> latencies;
    for (auto _ : state) {
        int column = 0;
        while (static_cast<int>(latencies.size()) < LATENCY_PRESSES) {
            // One look at the clock a pass lets the machine sleep till a key.
            bool pressed = keyPending();
            ticksSinceStart();
            if (!pressed)
                continue;
            readKey();
            drawCell(column, 0, 0);
            column = (column + 1) % 10;
            drawCell(column, 0, 40);
            waitWholeRetrace();
            waitWholeRetrace();
            latencies.push_back((windowLastPresentNs() - pressedAt) / 1e6);
            pressedAt = 0;
        }
    }
    stop = true;
    player.join();
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p90_ms"] = latencies[latencies.size() * 9 / 10];
    state.counters["max_ms"] = latencies.back();
    state.counters["refresh_ms"] = 1e3 * DOTS_PER_REFRESH / DOT_CLOCK_HZ;
    state.SetLabel(windowPresentationPath());
}
BENCHMARK(keyToPresent)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
