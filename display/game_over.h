// The end of a game: shown over the well when a piece tops out and no bonus
// row is left to rescue it. The Board is not touched.
#pragma once

void showGameOver();
