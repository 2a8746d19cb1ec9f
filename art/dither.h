// The ordered dither both generators use to draw smooth ramps with a few
// palette entries: over every 4 x 4 block of pixels each rank from 0 to 15
// comes once, spread so that no two neighbours are close.
#pragma once

constexpr int DITHER_RANKS = 16;

constexpr int ditherRank(int x, int y) {
    constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return BAYER[y & 3][x & 3];
}
