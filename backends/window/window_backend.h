// The players' backend: an SDL2 window with the keyboard, a gamepad, the
// pause, screenshots and the flash limiter. Created once by the app's
// start-up from the config file and the command line.
#pragma once

#include "backends/window/key_bindings.h"
#include "machine/backend.h"

#include <string>
#include <vector>

constexpr int MINIMUM_WINDOW_WIDTH = 320; // smaller, the picture would lose rows
constexpr int MINIMUM_WINDOW_HEIGHT = 240;
struct WindowSetup {
    bool fullscreen = false;
    // Each pixel shown as 3 x 3.6 dots.
    int width = 960;
    int height = 720;
    bool pauseOnFocusLoss = true;
    bool reducedFlashing = false; // see backends/presentation/flash_limiter.h
    bool gamepad = true;
    std::vector<KeyBinding> bindings; // see backends/window/key_bindings.h
};
// nullptr, with the reason in error, when no window can be opened.
Backend* createWindowBackend(const WindowSetup& setup, std::string& error);
