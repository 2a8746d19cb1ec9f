// The well. The Board is one block of 528 words: a code plane of 22 rows x 11
// columns and, from word 231 on, a plane of tile variants. Row 0 is the
// hidden spawn row, rows 1 to 20 the visible well, row 21 the floor; column 0
// is the only wall, serving both sides because a row is 11 words long. The
// ShadowBoard is the Board as the screen last showed it: copy the Board into
// it before a change, redraw the well after.
#pragma once

#include <cstdint>

using CellCode = int16_t;
using TileVariant = int16_t;

constexpr CellCode CELL_EMPTY = 20;
constexpr CellCode CELL_WALL = 21;

constexpr int BOARD_WORDS = 528;
constexpr int BOARD_ROWS = 22;
constexpr int BOARD_STRIDE = 11;
constexpr int CODE_PLANE_WORDS = BOARD_ROWS * BOARD_STRIDE;
// The variant plane starts at the floor row, so a block stamped into row 0
// leaves its variant in the floor, which stays solid: no variant is empty.
constexpr int VARIANT_OFFSET = 231;
constexpr int FLOOR_ROW = 21;
constexpr int WELL_FIRST_ROW = 1;
constexpr int WELL_LAST_ROW = 20;
constexpr int WELL_FIRST_COLUMN = 1;
constexpr int WELL_LAST_COLUMN = 10;

constexpr int SPAWN_COLUMN = 5;
constexpr int SPAWN_ROW = 0;

// Both blocks are static: they live for the whole run.
using Board = int16_t[BOARD_WORDS];
extern Board board;
extern Board shadowBoard;

constexpr int cellIndex(int column, int row) {
    return BOARD_STRIDE * row + column;
}

void resetBoard();
// Row moves of the well, columns 1 to 10: codes and variants travel together,
// an emptied row keeps its stale variants (an empty cell is drawn as ground).
void copyWellRow(int from, int to);
void emptyWellRow(int row);
void invalidateShadow();
void copyBoardToShadow();
