// The Board's layout and the piece operations.

#include "rules/pieces.h"
#include "state/board.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// Takes all 528 words, variants included, so two equal snapshots show that neither plane changed.
std::vector<int16_t> snapshot() {
    return std::vector<int16_t>(board, board + BOARD_WORDS);
}

// Looks through rows 0 to 20, the hidden spawn row included, and gives (column, row) pairs. It
// matches on the code alone, so other blocks of the same colour would be counted too.
std::set<std::pair<int, int>> cellsOf(int16_t colour) {
    std::set<std::pair<int, int>> cells;
    for (int row = 0; row < FLOOR_ROW; row++)
        for (int column = 1; column <= WELL_LAST_COLUMN; column++)
            if (board[cellIndex(column, row)] == colour)
                cells.insert({column, row});
    return cells;
}

} // namespace

TEST(Board, ResetMakesAnEmptyWellWithOneWallAndAFloor) {
    // 7 is neither the empty nor the wall code, so a word that resetBoard doesn't write stays
    // recognisable.
    std::fill(board, board + BOARD_WORDS, 7);
    resetBoard();
    for (int row = 0; row < BOARD_ROWS; row++)
        for (int column = 0; column < BOARD_STRIDE; column++) {
            bool wall = column == 0 || row == FLOOR_ROW;
            EXPECT_EQ(board[cellIndex(column, row)], wall ? CELL_WALL : CELL_EMPTY)
                << column << "," << row;
        }
    // The variant plane beyond the floor row is left alone.
    EXPECT_EQ(board[VARIANT_OFFSET + cellIndex(3, 5)], 7);
}

TEST(Board, ShadowCopiesBothPlanesAndInvalidationCoversTheCodePlane) {
    resetBoard();
    Piece piece;
    // Puts a piece on the board so that the copy has codes and variants of its own to carry, not
    // just the reset pattern.
    initialisePiece(piece, 2);
    copyBoardToShadow();
    EXPECT_TRUE(std::equal(board, board + VARIANT_OFFSET + CODE_PLANE_WORDS, shadowBoard));
    invalidateShadow();
    for (int i = 0; i < CODE_PLANE_WORDS; i++)
        EXPECT_EQ(shadowBoard[i], CELL_WALL);
}

TEST(Pieces, SpawnFootprints) {
    // Pairs are (column, row), indexed by piece type. The bar, type 4, lies wholly in row 1; each
    // of the others has at least one cell in the hidden row 0.
    const std::set<std::pair<int, int>> footprints[PIECE_TYPES] = {
        {{5, 0}, {6, 0}, {5, 1}, {6, 1}}, {{6, 0}, {5, 1}, {6, 1}, {7, 1}},
        {{6, 0}, {6, 1}, {6, 2}, {7, 2}}, {{6, 0}, {6, 1}, {6, 2}, {5, 2}},
        {{5, 1}, {6, 1}, {7, 1}, {8, 1}}, {{5, 0}, {6, 0}, {6, 1}, {7, 1}},
        {{6, 0}, {7, 0}, {5, 1}, {6, 1}}};
    for (int type = 0; type < PIECE_TYPES; type++) {
        // Without a fresh board the previous type's cells would still stand in the well.
        resetBoard();
        Piece piece;
        initialisePiece(piece, type);
        EXPECT_EQ(cellsOf(PIECE_COLOUR[type]), footprints[type]) << "type " << type;
        EXPECT_EQ(piece.column, SPAWN_COLUMN);
        EXPECT_EQ(piece.row, SPAWN_ROW);
        EXPECT_EQ(piece.rotation, 0);
    }
}

TEST(Pieces, EveryShapeJoinsItsCellsAsItsVariantsSay) {
    // Bits: above 1, right 2, below 4, left 8, for variants 0 to 13.
    const int JOINS[14] = {7, 13, 14, 11, 5, 6, 3, 12, 9, 10, 4, 8, 1, 2};
    for (int type = 0; type < PIECE_TYPES; type++)
        for (int rotation = 0; rotation < ROTATIONS; rotation++) {
            Shape shape = shapeOf(type, rotation);
            for (int i = 0; i < PIECE_CELLS; i++) {
                int joins = 0;
                for (int j = 0; j < PIECE_CELLS; j++) {
                    int dx = shape[j].dx - shape[i].dx, dy = shape[j].dy - shape[i].dy;
                    // Each neighbour of cell i sets one bit, and the cell compared with itself
                    // sets none. The square's top left cell has neighbours to the right and below,
                    // 2 + 4 = 6, which is variant 5.
                    joins |= (dx == 0 && dy == -1) * 1 | (dx == 1 && dy == 0) * 2 |
                             (dx == 0 && dy == 1) * 4 | (dx == -1 && dy == 0) * 8;
                }
                EXPECT_EQ(JOINS[shape[i].variant], joins) << type << "/" << rotation << "/" << i;
            }
        }
}

TEST(Pieces, TheLastColumnIsWalledByTheNextRowsWall) {
    resetBoard();
    Piece bar;
    initialisePiece(bar, 4);
    // The flat bar covers four columns from the piece's own, so column 7 takes it to column 10,
    // the last of the well.
    ASSERT_TRUE(moveTo(bar, 7, 0, 0));
    EXPECT_EQ(cellsOf(PIECE_COLOUR[4]),
              (std::set<std::pair<int, int>>{{7, 1}, {8, 1}, {9, 1}, {10, 1}}));
    std::vector<int16_t> before = snapshot();
    // At column 8 the last cell would be column 11 of row 1. That is word 11 + 11 = 22, which is
    // column 0 of row 2, a wall.
    EXPECT_FALSE(moveTo(bar, 8, 0, 0));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(bar.column, 7);
}

TEST(Pieces, TheUprightBarReachesColumnMinusOne) {
    resetBoard();
    Piece bar;
    initialisePiece(bar, 4);
    // Upright, the bar stands two columns right of the piece's column, so the piece may go down to
    // column -1 with its cells in column 1; at -2 they would meet the wall.
    ASSERT_TRUE(moveTo(bar, 5, 0, 1));
    for (int column = 4; column >= -1; column--)
        ASSERT_TRUE(moveTo(bar, column, 0, 1)) << column;
    EXPECT_EQ(cellsOf(PIECE_COLOUR[4]),
              (std::set<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}}));
    std::vector<int16_t> before = snapshot();
    EXPECT_FALSE(moveTo(bar, -2, 0, 1));
    EXPECT_FALSE(moveTo(bar, -1, 0, 2)); // the flat bar's second cell is the wall
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(bar.column, -1);
    EXPECT_EQ(bar.rotation, 1);
}

TEST(Pieces, TurningTheSquareChangesOnlyItsRotation) {
    resetBoard();
    Piece square;
    initialisePiece(square, 0);
    std::vector<int16_t> before = snapshot();
    for (int rotation = 1; rotation <= 4; rotation++) {
        // The new cells are the old ones, so the turn succeeds only if the piece's own cells don't
        // count as an obstacle. Rotation 4 % 4 returns to 0.
        ASSERT_TRUE(moveTo(square, 5, 0, rotation % 4));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(square.rotation, rotation % 4);
    }
}

TEST(Pieces, ABlockedMoveLeavesTheBoardExactlyAsItWas) {
    resetBoard();
    fillWell({"##########"});
    board[cellIndex(6, 3)] = 1;
    Piece t;
    initialisePiece(t, 1);
    // The T now covers (6, 1) and columns 5 to 7 of row 2, with the block at (6, 3) right below
    // its middle.
    ASSERT_TRUE(moveTo(t, 5, 1, 0));
    std::vector<int16_t> before = snapshot();
    EXPECT_FALSE(moveTo(t, 5, 2, 0)); // (6, 3) is taken
    EXPECT_FALSE(moveTo(t, 5, 1, 3)); // the turn would need (6, 3) too
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(t.row, 1);
    EXPECT_EQ(t.rotation, 0);
}

TEST(Pieces, ASpawnOverwritesWhatStoodThere) {
    resetBoard();
    // This is where the foot of the L's upright lands at spawn. Spawning doesn't test for room,
    // and the old code isn't kept: erasing the piece leaves the cell empty.
    board[cellIndex(6, 2)] = 1;
    Piece l;
    initialisePiece(l, 2);
    EXPECT_EQ(board[cellIndex(6, 2)], PIECE_COLOUR[2]);
    erase(l, shapeOf(l.type, l.rotation));
    EXPECT_EQ(board[cellIndex(6, 2)], CELL_EMPTY);
}

TEST(Pieces, ABlockInRowZeroLeavesItsVariantInTheFloor) {
    resetBoard();
    Piece square;
    initialisePiece(square, 0);
    // The variant of (5, 0) goes to word 231 + 5 = 236, which is also the code of column 5 in row
    // 21. Variants 5 and 7 are the square's top left and top right tiles.
    EXPECT_EQ(board[cellIndex(5, FLOOR_ROW)], 5);
    EXPECT_EQ(board[cellIndex(6, FLOOR_ROW)], 7);
    // The floor still holds the piece up.
    ASSERT_TRUE(moveTo(square, 5, 19, 0));
    // From row 20 the lower cells would need row 21 in columns 5 and 6, the two floor words that
    // now hold variants instead of the wall code. They still block, since a variant never equals
    // CELL_EMPTY.
    EXPECT_FALSE(moveTo(square, 5, 20, 0));
}
