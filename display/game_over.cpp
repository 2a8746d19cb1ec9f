#include "display/game_over.h"

#include "display/well.h"
#include "machine/machine.h"

#include <cstring>

constexpr int CAPTION_Y = 75;
constexpr int CAPTION_HEIGHT = 48;

// TEMPORARY: a plain dark band framed in white across the middle of the well.
void showGameOver() {
    for (int y = 0; y < CAPTION_HEIGHT; y++) {
        uint8_t* row = FrameBuffer + SCREEN_WIDTH * (CAPTION_Y + y) + WELL_X;
        bool edge = y == 0 || y == CAPTION_HEIGHT - 1;
        std::memset(row, edge ? 15 : 1, WELL_WIDTH);
        row[0] = row[WELL_WIDTH - 1] = 15;
    }
}
