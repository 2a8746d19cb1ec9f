// The web page's backend, only in the WebAssembly build: the page's clock,
// keys and canvas, the files in the browser's storage. Under a replay it only
// paces and shows the run, at the speed and with the pause the page's replay
// controls set (kaplix_replay_speed, kaplix_replay_pause), and stores nothing.
#pragma once

#include "machine/backend.h"

#include <cstdint>

struct BrowserSetup {
    bool fixedTimeOfDay = false; // else the page's local time
    uint32_t timeOfDay = 0;      // seconds at the start of the run
    bool pacingReplay = false;
    // The daily challenge: every read gives timeOfDay, however long the
    // title was shown, so that each game starts on the day's pieces.
    bool everyReadAtStart = false;
};
Backend* createBrowserBackend(const BrowserSetup& setup);
