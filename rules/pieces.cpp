#include "rules/pieces.h"

const int16_t PIECE_COLOUR[PIECE_TYPES] = {5, 3, 2, 4, 0, 1, 6};

// dx, dy and tile variant of the four cells of each type and rotation. The T,
// the L and the J turn a quarter counter-clockwise per step; the bar, the Z
// and the S have two positions, the square one.
const ShapeCell PieceShapeTable[PIECE_TYPES][ROTATIONS][PIECE_CELLS] = {
    {// square
     {{0, 0, 5}, {1, 0, 7}, {0, 1, 6}, {1, 1, 8}},
     {{0, 0, 5}, {1, 0, 7}, {0, 1, 6}, {1, 1, 8}},
     {{0, 0, 5}, {1, 0, 7}, {0, 1, 6}, {1, 1, 8}},
     {{0, 0, 5}, {1, 0, 7}, {0, 1, 6}, {1, 1, 8}}},
    {// T
     {{1, 0, 10}, {0, 1, 13}, {1, 1, 3}, {2, 1, 11}},
     {{1, 0, 10}, {0, 1, 13}, {1, 1, 1}, {1, 2, 12}},
     {{0, 1, 13}, {1, 1, 2}, {2, 1, 11}, {1, 2, 12}},
     {{1, 0, 10}, {1, 1, 0}, {2, 1, 11}, {1, 2, 12}}},
    {// L
     {{1, 0, 10}, {1, 1, 4}, {1, 2, 6}, {2, 2, 11}},
     {{2, 0, 10}, {0, 1, 13}, {1, 1, 9}, {2, 1, 8}},
     {{0, 0, 13}, {1, 0, 7}, {1, 1, 4}, {1, 2, 12}},
     {{0, 1, 5}, {1, 1, 9}, {2, 1, 11}, {0, 2, 12}}},
    {// J
     {{1, 0, 10}, {1, 1, 4}, {1, 2, 8}, {0, 2, 13}},
     {{0, 1, 13}, {1, 1, 9}, {2, 1, 7}, {2, 2, 12}},
     {{1, 0, 5}, {2, 0, 11}, {1, 1, 4}, {1, 2, 12}},
     {{0, 0, 10}, {0, 1, 6}, {1, 1, 9}, {2, 1, 11}}},
    {// bar
     {{0, 1, 13}, {1, 1, 9}, {2, 1, 9}, {3, 1, 11}},
     {{2, 0, 10}, {2, 1, 4}, {2, 2, 4}, {2, 3, 12}},
     {{0, 1, 13}, {1, 1, 9}, {2, 1, 9}, {3, 1, 11}},
     {{2, 0, 10}, {2, 1, 4}, {2, 2, 4}, {2, 3, 12}}},
    {// Z
     {{0, 0, 13}, {1, 0, 7}, {1, 1, 6}, {2, 1, 11}},
     {{1, 0, 10}, {0, 1, 5}, {1, 1, 8}, {0, 2, 12}},
     {{0, 0, 13}, {1, 0, 7}, {1, 1, 6}, {2, 1, 11}},
     {{1, 0, 10}, {0, 1, 5}, {1, 1, 8}, {0, 2, 12}}},
    {// S
     {{1, 0, 5}, {2, 0, 11}, {0, 1, 13}, {1, 1, 8}},
     {{1, 0, 10}, {1, 1, 6}, {2, 1, 7}, {2, 2, 12}},
     {{1, 0, 5}, {2, 0, 11}, {0, 1, 13}, {1, 1, 8}},
     {{1, 0, 10}, {1, 1, 6}, {2, 1, 7}, {2, 2, 12}}},
};

Shape shapeOf(int type, int rotation) {
    return PieceShapeTable[type][rotation];
}

void initialisePiece(Piece& piece, int type) {
    piece = {SPAWN_COLUMN, SPAWN_ROW, static_cast<int16_t>(type), 0, PIECE_COLOUR[type]};
    // Erasing the spawn cells first means the piece always fits: whatever
    // stood there is overwritten, and a top-out is judged only at landing.
    relocate(piece, SPAWN_COLUMN, SPAWN_ROW, 0);
}

bool moveTo(Piece& piece, int column, int row, int rotation) {
    if (!relocate(piece, column, row, rotation))
        return false;
    piece.column = static_cast<int16_t>(column);
    piece.row = static_cast<int16_t>(row);
    piece.rotation = static_cast<int16_t>(rotation);
    return true;
}

// The piece is lifted off the Board before the test, so it never collides
// with itself; a failed test puts it back exactly as it was.
bool relocate(const Piece& piece, int column, int row, int rotation) {
    erase(piece, shapeOf(piece.type, piece.rotation));
    if (placeAt(piece, column, row, shapeOf(piece.type, rotation)))
        return true;
    restore(piece, shapeOf(piece.type, piece.rotation));
    return false;
}

void erase(const Piece& piece, Shape shape) {
    for (int i = 0; i < PIECE_CELLS; i++)
        board[cellIndex(piece.column + shape[i].dx, piece.row + shape[i].dy)] = CELL_EMPTY;
}

bool placeAt(const Piece& piece, int column, int row, Shape shape) {
    for (int i = 0; i < PIECE_CELLS; i++)
        if (board[cellIndex(column + shape[i].dx, row + shape[i].dy)] != CELL_EMPTY)
            return false;
    for (int i = 0; i < PIECE_CELLS; i++) {
        int index = cellIndex(column + shape[i].dx, row + shape[i].dy);
        board[index] = piece.colour;
        board[VARIANT_OFFSET + index] = shape[i].variant;
    }
    return true;
}

void restore(const Piece& piece, Shape shape) {
    for (int i = 0; i < PIECE_CELLS; i++) {
        int index = cellIndex(piece.column + shape[i].dx, piece.row + shape[i].dy);
        if (board[index] == CELL_EMPTY) {
            board[index] = piece.colour;
            board[VARIANT_OFFSET + index] = shape[i].variant;
        }
    }
}
