/*
 * Keeps the well and its shadow as flat blocks and moves or fills their rows and planes word by
 * word.
 */
#include "state/board.h"

#include <algorithm>

Board board;
Board shadowBoard;

void resetBoard() {
    for (int row = 0; row < FLOOR_ROW; row++) {
        board[cellIndex(0, row)] = CELL_WALL;
        for (int column = WELL_FIRST_COLUMN; column <= WELL_LAST_COLUMN; column++)
            board[cellIndex(column, row)] = CELL_EMPTY;
    }
    // The floor row is also row 0 of the variant plane (11 x 21 = 231), so this wipes variants
    // stamped there.
    for (int column = 0; column < BOARD_STRIDE; column++)
        board[cellIndex(column, FLOOR_ROW)] = CELL_WALL;
}

void copyWellRow(int from, int to) {
    for (int column = WELL_FIRST_COLUMN; column <= WELL_LAST_COLUMN; column++) {
        board[cellIndex(column, to)] = board[cellIndex(column, from)];
        board[VARIANT_OFFSET + cellIndex(column, to)] =
            board[VARIANT_OFFSET + cellIndex(column, from)];
    }
}

void emptyWellRow(int row) {
    for (int column = WELL_FIRST_COLUMN; column <= WELL_LAST_COLUMN; column++)
        board[cellIndex(column, row)] = CELL_EMPTY;
}

// No visible cell ever holds a wall code, so the next redraw draws them all.
void invalidateShadow() {
    std::fill(shadowBoard, shadowBoard + CODE_PLANE_WORDS, CELL_WALL);
}

void copyBoardToShadow() {
    // The planes share the floor row, so one run of 231 + 242 = 473 words covers both.
    std::copy(board, board + VARIANT_OFFSET + CODE_PLANE_WORDS, shadowBoard);
}
