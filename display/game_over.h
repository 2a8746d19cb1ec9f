// The end of a game: shown over the well when a piece tops out and no bonus
// row is left to rescue it. The Board is not touched.
#pragma once

#include <cstdint>

// With Smooth on, the well dissolves into a mosaic and the two words of the
// caption come in from above and below, uncovering the well behind them; with
// Smooth off the caption is simply drawn. No key shortens it.
void showGameOver();

// One mosaic step on the WellBackground, n from 2 to 180, after step n - 1
// (the capture for step 2): every pixel takes the value of the top-left pixel
// of its n x n block. The rows of a block row are alike, so only the first of
// each is written; mosaicRow gives row y of step n wherever it is kept.
void pixelateWellBackground(int n);
const uint8_t* mosaicRow(int y, int n);
