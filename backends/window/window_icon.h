// The window's icon: a T piece of the game's own block tiles, painted at
// build time by kaplix-make-icons (art/make_icons.cpp).
#pragma once

#include <cstdint>

constexpr int WINDOW_ICON_SIZE = 64;
// Red, green, blue and alpha bytes, rows top first; clear around the piece.
extern const uint8_t WindowIconPixels[WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4];
