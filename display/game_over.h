// The end of a game: shown over the well when a piece tops out and no bonus
// row is left to rescue it. The Board is not touched.
#pragma once

// With Smooth on, the well dissolves into a mosaic and the two words of the
// caption come in from above and below, uncovering the well behind them; with
// Smooth off the caption is simply drawn. No key shortens it.
void showGameOver();

// One mosaic step on the WellBackground, n from 2 to 180: every pixel takes
// the value of the top-left pixel of its n x n block.
void pixelateWellBackground(int n);
