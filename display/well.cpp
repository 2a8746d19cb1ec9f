#include "display/well.h"

#include "machine/machine.h"
#include "rules/board.h"

#include <cstring>

uint8_t WellBackground[WELL_BACKGROUND_SIZE];
uint8_t WorkBuffer[WORK_BUFFER_SIZE];

constexpr int WELL_OFFSET = WELL_Y * SCREEN_WIDTH + WELL_X;

void captureWellBackground() {
    for (int y = 0; y < WELL_HEIGHT; y++)
        std::memcpy(WellBackground + WELL_WIDTH * y, FrameBuffer + WELL_OFFSET + SCREEN_WIDTH * y,
                    WELL_WIDTH);
    std::memcpy(WorkBuffer, WellBackground, WELL_BACKGROUND_SIZE);
}

// No retrace wait: a move must reach the screen within the same pass.
void redrawWell() {
    for (int row = WELL_FIRST_ROW; row <= WELL_LAST_ROW; row++) {
        for (int column = WELL_FIRST_COLUMN; column <= WELL_LAST_COLUMN; column++) {
            int code = cellIndex(column, row);
            int variant = VARIANT_OFFSET + code;
            if (board[code] == shadowBoard[code] && board[variant] == shadowBoard[variant])
                continue;
            int offset = cellOffset(column, row);
            if (board[code] == CELL_EMPTY)
                drawBackgroundCell(column - 1, row - 1, offset);
            else
                drawTile(board[variant], board[code], offset);
        }
    }
}

void drawBackgroundCell(int column, int row, int offset) {
    const uint8_t* source = WellBackground + 900 * row + CELL_WIDTH * column;
    for (int y = 0; y < CELL_HEIGHT; y++)
        std::memcpy(FrameBuffer + offset + SCREEN_WIDTH * y, source + WELL_WIDTH * y, CELL_WIDTH);
}

// TEMPORARY: a block is a solid square of its colour's middle shade with a dark edge.
void drawTile(int, int colour, int offset) {
    for (int y = 0; y < CELL_HEIGHT; y++)
        for (int x = 0; x < CELL_WIDTH; x++) {
            bool edge = x == CELL_WIDTH - 1 || y == CELL_HEIGHT - 1;
            FrameBuffer[offset + SCREEN_WIDTH * y + x] = edge ? 1 : 36 + 8 * colour;
        }
}
