// The players' backend: an SDL2 window with the keyboard, a gamepad, the
// pause, screenshots and the flash limiter. Created once by the app's
// start-up from the config file and the command line.
#pragma once

#include "backends/window/key_bindings.h"
#include "machine/backend.h"

#include <optional>
#include <string>
#include <vector>

constexpr int MINIMUM_WINDOW_WIDTH = 320; // smaller, the picture would lose rows
constexpr int MINIMUM_WINDOW_HEIGHT = 240;
constexpr int MAXIMUM_WINDOW_SIDE = 16384;
// How the 4:3 picture fills the window. Sharp: as large as the window
// allows, each pixel a whole block of dots but for a blend of two on the
// seams between them. Integer: no dot is ever a blend; each pixel is m dots
// across for the largest m whose 320m x 240m fits, its rows whole lines of
// 6m/5 on average (all alike at 1600 x 1200, 5 x 6 a pixel, and 3200 x 2400),
// black around.
enum class PictureScale { Sharp, Integer };
struct WindowSetup {
    bool fullscreen = false;
    PictureScale scale = PictureScale::Sharp;
    // Each pixel shown as 3 x 3.6 dots.
    int width = 960;
    int height = 720;
    bool pauseOnFocusLoss = true;
    bool reducedFlashing = false; // see backends/presentation/flash_limiter.h
    bool gamepad = true;
    std::vector<KeyBinding> bindings; // see backends/window/key_bindings.h
    // Where the window's place is kept from one quit to the next start
    // (see backends/window/window_place.h); empty, nowhere. Where the
    // command line sets the size or fullscreen, the kept place is not
    // restored, but written again at the quit.
    std::string placeFile;
    bool restorePlace = true;
    // Where the count of games started is kept for the title's hint (see
    // backends/window/window_hints.h); empty, for this run only.
    std::string hintsFile;
    // The daily challenge: every read of the time of day gives this, so
    // that each game starts on the day's pieces however long the title was
    // shown. Unset, the local time.
    std::optional<uint32_t> timeOfDay;
};
// nullptr, with the reason in error, when no window can be opened.
Backend* createWindowBackend(const WindowSetup& setup, std::string& error);
