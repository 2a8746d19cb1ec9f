// Drawing the well: the incremental redraw, the band flash and the marks.

#include "display/well.h"
#include "machine/timing.h"
#include "rules/pieces.h"
#include "state/artwork.h"
#include "state/board.h"
#include "tests/support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Checks the drawing of the well by comparing the frame buffer with the tile sheet, the captured
// background or a snapshot taken before the call. For the redraw tests, markScreen puts this value
// in the first pixel of each cell, and a cell that still holds it afterwards counts as not drawn.
// Those tests also depend on the shadow copy of the board: a redraw draws the cells where board
// and shadow differ, so the shadow is set or invalidated before redrawWell is called.
constexpr uint8_t UNTOUCHED = 99;

class Well : public ::testing::Test {
  protected:
    void SetUp() override {
        startHeadless();
        startEmptyWell();
    }
    // Whether the cell shows its tile, its background, or was not drawn.
    static bool showsTile(int column, int row, int variant, int colour) {
        // The sheet has one strip for each colour, with the variants side by side in it, so each
        // line of a tile is compared on its own.
        for (int y = 0; y < TILE_HEIGHT; y++)
            if (std::memcmp(FrameBuffer + cellOffset(column, row) + SCREEN_WIDTH * y,
                            TileSheet + TILE_STRIP_SIZE * colour + TILE_STRIP_STRIDE * y +
                                TILE_WIDTH * variant,
                            TILE_WIDTH) != 0)
                return false;
        return true;
    }
    static bool showsBackground(int column, int row) {
        for (int y = 0; y < CELL_HEIGHT; y++)
            if (std::memcmp(FrameBuffer + cellOffset(column, row) + SCREEN_WIDTH * y,
                            WellBackground + 900 * (row - 1) + 10 * (column - 1) + 100 * y,
                            CELL_WIDTH) != 0)
                return false;
        return true;
    }
    static bool untouched(int column, int row) {
        return FrameBuffer[cellOffset(column, row)] == UNTOUCHED;
    }
    // Marks every cell on the screen, so that a redraw shows what it drew.
    static void markScreen() {
        for (int row = WELL_FIRST_ROW; row <= WELL_LAST_ROW; row++)
            for (int column = WELL_FIRST_COLUMN; column <= WELL_LAST_COLUMN; column++)
                FrameBuffer[cellOffset(column, row)] = UNTOUCHED;
    }
};

} // namespace

TEST_F(Well, TheCaptureIsTheWellAreaOfTheScreen) {
    EXPECT_EQ(WellBackground[0], FrameBuffer[320 * 9 + 110]);
    // The well spans x 110 to 209 and y 9 to 188, 100 by 180 pixels, so its last byte is 17999.
    EXPECT_EQ(WellBackground[17999], FrameBuffer[320 * 188 + 209]);
    EXPECT_EQ(std::memcmp(WorkBuffer, WellBackground, WELL_BACKGROUND_SIZE), 0);
}

TEST_F(Well, AnInvalidShadowRedrawsEveryCell) {
    // The two strings become the bottom rows, 19 and 20, and a digit is the colour of its cell.
    fillWell({"3.........", "..4......."});
    board[VARIANT_OFFSET + cellIndex(1, 19)] = 6;
    board[VARIANT_OFFSET + cellIndex(3, 20)] = 13;
    markScreen();
    invalidateShadow();
    redrawWell();
    EXPECT_TRUE(showsTile(1, 19, 6, 3));
    EXPECT_TRUE(showsTile(3, 20, 13, 4));
    for (int row = 1; row <= 20; row++)
        for (int column = 1; column <= 10; column++)
            if (board[cellIndex(column, row)] == CELL_EMPTY) {
                EXPECT_TRUE(showsBackground(column, row)) << column << "," << row;
            }
}

TEST_F(Well, AMoveRedrawsOnlyTheCellsItChanged) {
    Piece piece;
    initialisePiece(piece, 1);
    ASSERT_TRUE(moveTo(piece, 5, 10, 0));
    invalidateShadow();
    redrawWell();
    markScreen();
    // The shadow has to take the board before the piece turns; copied afterwards, it would show no
    // difference and nothing would be drawn.
    copyBoardToShadow();
    ASSERT_TRUE(moveTo(piece, 5, 10, 1)); // the T turns: (7, 11) empties, (6, 12) fills
    redrawWell();
    EXPECT_TRUE(showsBackground(7, 11));
    EXPECT_TRUE(showsTile(6, 12, 12, 3));
    // The middle cell keeps its code but takes another picture.
    EXPECT_TRUE(showsTile(6, 11, 1, 3));
    int drawn = 0;
    for (int row = 1; row <= 20; row++)
        for (int column = 1; column <= 10; column++)
            drawn += !untouched(column, row);
    // The three are the emptied, the filled and the middle cell. The other two cells of the T keep
    // both code and picture and stay marked.
    EXPECT_EQ(drawn, 3);
}

TEST_F(Well, AStaleVariantBehindAnEmptyCellDrawsTheBackground) {
    copyBoardToShadow();
    // The variant alone now differs from the shadow, which is enough to redraw the cell, but its
    // empty code decides what is drawn.
    board[VARIANT_OFFSET + cellIndex(4, 4)] = 9;
    markScreen();
    redrawWell();
    EXPECT_TRUE(showsBackground(4, 4));
    EXPECT_TRUE(untouched(5, 4));
}

TEST_F(Well, TheBandFlashesWhiteAndBlackForAHundredRefreshes) {
    struct Case {
        int start, firstY;
    };
    for (Case c : {Case{57710, 180}, Case{2880 * 1 + 110, 9}}) {
        startHeadless();
        startEmptyWell();
        std::vector<uint8_t> before(FrameBuffer, FrameBuffer + FRAME_BUFFER_SIZE);
        int64_t refresh = refreshIndex(machineNanoseconds());
        flashBand(c.start, 60500);
        // A hundred states of one refresh each, the first in the current one.
        EXPECT_EQ(refreshIndex(machineNanoseconds()) - refresh, 99);
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                // The band must be left black, and the pixels around it as they were.
                bool band = y >= c.firstY && y <= 188 && x >= 110 && x <= 209;
                uint8_t pixel = FrameBuffer[320 * y + x];
                ASSERT_EQ(pixel, band ? 0 : before[320 * y + x]) << x << "," << y;
            }
    }
}

TEST_F(Well, MarksLightBesideTheirRowsAndClearTogether) {
    std::vector<uint8_t> before(FrameBuffer, FrameBuffer + FRAME_BUFFER_SIZE);
    drawBonusMarker(0);
    drawBonusMarker(19);
    const uint8_t LIT[3][2] = {{12, 20}, {12, 15}, {20, 15}};
    // Slots count upwards from the bottom row, 9 lines apart: slot 0 is at 183 and slot 19 at 183
    // - 171 = 12. Each mark appears on both sides of the well.
    for (int y0 : {183, 12})
        for (int x0 : {104, 214})
            for (int row = 0; row < 3; row++)
                for (int x = 0; x < 2; x++)
                    EXPECT_EQ(FrameBuffer[320 * (y0 + row) + x0 + x], LIT[row][x])
                        << x0 << "," << y0;
    for (int slot = 1; slot <= 5; slot++)
        drawBonusMarker(slot);
    clearBonusMarkers();
    for (int i = 0; i < FRAME_BUFFER_SIZE; i++) {
        int x = i % 320, y = i / 320;
        // Clearing paints all twenty slots, including those that were not lit. The lower bound on
        // y is needed because (11 - 12) % 9 is -1, which would pass as less than 3.
        bool slot = (x == 104 || x == 105 || x == 214 || x == 215) && y >= 12 && y <= 185 &&
                    (y - 12) % 9 < 3;
        ASSERT_EQ(FrameBuffer[i], slot ? 20 : before[i]) << x << "," << y;
    }
}
