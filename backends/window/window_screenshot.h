// F12 and Shift+F12 in the window: what the screen shows, saved as a PNG in
// the player's pictures directory. Called by window_backend.cpp on the key.
#pragma once

#include "backends/window/window_present.h"

#include <string>

// Enlarged: 1600 x 1200, each picture pixel 5 x 6 window pixels, sharp and
// exactly the 4:3 of the monitor. Bare: the picture itself (320 x 200 with
// its palette, or the 640 x 400 text page).
enum class ScreenshotSize { Enlarged, Bare };
constexpr int SCREENSHOT_WIDTH = 1600;
constexpr int SCREENSHOT_HEIGHT = 1200;

// Kaplix/ in the pictures directory: XDG_PICTURES_DIR from the environment
// when it is absolute, else the one user-dirs.dirs names (as
// `xdg-user-dir PICTURES` does), else ~/Pictures. Empty when there is no
// home to put it in.
std::string screenshotDirectory();

// Writes a new file named by the date and time, never over an old one, and
// says on stderr where it went or why it could not be saved. Returns the
// same, short, for the window to show over the picture: lines split by '\n'.
std::string saveScreenshot(const Frame& frame, ScreenshotSize size);
