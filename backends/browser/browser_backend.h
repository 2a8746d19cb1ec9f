// The web page's backend, only in the WebAssembly build: the page's clock,
// keys and canvas, the files in the browser's storage. Under a replay it only
// paces and shows the run, at the speed and with the pause the page's replay
// controls set (kaplix_replay_speed, kaplix_replay_pause), and stores nothing.
#pragma once

#include "machine/backend.h"

#include <cstdint>

// Which keys the page's touch controls offer: those of the game in play, of
// the title (the level, the options), or the letters of the initials.
enum class PageControls { Play, Title, Letters };
// Asked before each wait of the game; the page hears of each change.
using PageControlsNow = PageControls (*)();

struct BrowserSetup {
    bool fixedTimeOfDay = false;        // else the page's local time
    uint32_t timeOfDay = 0;             // seconds at the start of the run
    PageControlsNow controls = nullptr; // none: the controls of the game in play
    bool pacingReplay = false;
};
Backend* createBrowserBackend(const BrowserSetup& setup);
