/*
 * Settles the first window's size by arithmetic alone, giving up the wanted size only when either
 * side overflows the usable area.
 */
#include "backends/window/window_fit.h"

#include "backends/window/window_backend.h"

#include <algorithm>

WindowSize fitWindow(WindowSize wanted, WindowSize usable, bool& shrunk) {
    shrunk = wanted.width > usable.width || wanted.height > usable.height;
    if (!shrunk)
        return wanted;
    int across = std::min(wanted.width, usable.width);
    int down = std::min(wanted.height, usable.height);
    // Wanted 1280x960 in a usable 1366x700: min(1280 / 320, 700 / 240) = min(4, 2) = 2, so
    // 640x480.
    int multiple = std::min(across / FIT_STEP_WIDTH, down / FIT_STEP_HEIGHT);
    if (multiple >= 1)
        return {FIT_STEP_WIDTH * multiple, FIT_STEP_HEIGHT * multiple};
    return {std::max(across, MINIMUM_WINDOW_WIDTH), std::max(down, MINIMUM_WINDOW_HEIGHT)};
}
