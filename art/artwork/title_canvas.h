// What the painters of the title picture share: the screen, its palette
// regions, and the ordered dither that lets a few entries draw smooth ramps.
#pragma once

#include "art/dither.h"
#include "state/screen_layout.h"

#include <cstdint>

// The grey ramp runs from light to dark so that XOR 15 on an index reverses
// it; the logo and the buttons keep to its light part, which inverts into
// the dark part.
constexpr uint8_t TITLE_BLACK = 0;
constexpr uint8_t TITLE_GREY_LIGHTEST = 16;
constexpr uint8_t TITLE_GREY_DARKEST_USED = 26;
constexpr int TITLE_GREY_LEVELS = TITLE_GREY_DARKEST_USED - TITLE_GREY_LIGHTEST + 1;

// A threshold in [0, 1) that varies over every 4 x 4 block of pixels, so that
// rounding a value plus it mixes the two nearest levels in the right share.
inline double ditherThreshold(int x, int y) {
    return (ditherRank(x, y) + 0.5) / DITHER_RANKS;
}

// Grey 0 is the lightest; the value is clamped to the greys the picture uses.
uint8_t ditheredGrey(double grey, int x, int y);
