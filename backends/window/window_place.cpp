/*
 * Turns the window's place into one line of text and back; reading checks the whole line before it
 * writes to the caller's place, so refused text leaves that untouched.
 */
#include "backends/window/window_place.h"

#include "backends/window/window_backend.h"

#include <cstdio>

namespace {

// Far beyond any desktop, so that a damaged number cannot send the window
// where arithmetic on it overflows.
constexpr int MAXIMUM_PLACE_OFFSET = 1 << 20;
// The scan format below repeats this number as its field width, so change both together; the
// buffer adds one for the terminating null.
constexpr size_t MAXIMUM_MODE_LETTERS = 16;

} // namespace

bool parseWindowPlace(const std::string& text, WindowPlace& place) {
    WindowPlace read;
    char mode[MAXIMUM_MODE_LETTERS + 1] = {};
    int used = -1;
    // %n is not counted among the five: for "10,20 640x480 windowed" it sets used to 22, where the
    // leftover text starts.
    if (std::sscanf(text.c_str(), "%d,%d %dx%d %16[a-z]%n", &read.x, &read.y, &read.width,
                    &read.height, mode, &used) != 5 ||
        used < 0)
        return false;
    std::string rest = text.substr(static_cast<size_t>(used));
    std::string word = mode;
    // Nothing but a single newline may follow the mode word.
    if ((rest != "\n" && !rest.empty()) || (word != "windowed" && word != "fullscreen"))
        return false;
    if (read.x < -MAXIMUM_PLACE_OFFSET || read.x > MAXIMUM_PLACE_OFFSET ||
        read.y < -MAXIMUM_PLACE_OFFSET || read.y > MAXIMUM_PLACE_OFFSET ||
        read.width < MINIMUM_WINDOW_WIDTH || read.height < MINIMUM_WINDOW_HEIGHT ||
        read.width > MAXIMUM_WINDOW_SIDE || read.height > MAXIMUM_WINDOW_SIDE)
        return false;
    read.fullscreen = word == "fullscreen";
    place = read;
    return true;
}

std::string formatWindowPlace(const WindowPlace& place) {
    return std::to_string(place.x) + "," + std::to_string(place.y) + " " +
           std::to_string(place.width) + "x" + std::to_string(place.height) +
           (place.fullscreen ? " fullscreen\n" : " windowed\n");
}
