// The falling piece and its seven shapes in four rotations, and the few
// operations that change the Board while it moves: erase it, test and stamp
// it at a new place (placeAt), or put it back where it was (restore).
// relocate does all three as one move of the Board; moveTo also keeps the
// new place in the record.
#pragma once

#include "state/board.h"

#include <cstdint>

// PieceType: 0 square, 1 T, 2 L, 3 J, 4 bar, 5 Z, 6 S.
constexpr int PIECE_TYPES = 7;
constexpr int ROTATIONS = 4;
constexpr int PIECE_CELLS = 4;
extern const int16_t PIECE_COLOUR[PIECE_TYPES];

struct ShapeCell {
    int16_t dx;
    int16_t dy;
    int16_t variant;
};
using Shape = const ShapeCell*; // four cells
extern const ShapeCell PieceShapeTable[PIECE_TYPES][ROTATIONS][PIECE_CELLS];
Shape shapeOf(int type, int rotation);

struct Piece {
    int16_t column;
    int16_t row;
    int16_t type;
    int16_t rotation;
    int16_t colour;
};

// Places the piece at the spawn whatever stood there.
void initialisePiece(Piece& piece, int type);
bool moveTo(Piece& piece, int column, int row, int rotation);
bool relocate(const Piece& piece, int column, int row, int rotation);
void erase(const Piece& piece, Shape shape);
bool placeAt(const Piece& piece, int column, int row, Shape shape);
void restore(const Piece& piece, Shape shape);
