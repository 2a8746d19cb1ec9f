#include "display/well.h"

#include "art/artwork.h"
#include "machine/machine.h"
#include "state/board.h"

#include <cstring>
#include <initializer_list>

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

void drawTile(int variant, int colour, int offset) {
    const uint8_t* source = TileSheet + TILE_STRIP_SIZE * colour + TILE_WIDTH * variant;
    for (int y = 0; y < TILE_HEIGHT; y++)
        std::memcpy(FrameBuffer + offset + SCREEN_WIDTH * y, source + TILE_STRIP_STRIDE * y,
                    TILE_WIDTH);
}

namespace {

constexpr uint8_t BAND_FLASH_ON = 15;
constexpr uint8_t BAND_FLASH_OFF = 0;
constexpr int BAND_FLASH_CYCLES = 50;

constexpr int MARK_ROWS = 3;
constexpr int MARK_WIDTH = 2;
constexpr int FIRST_MARK_OFFSET = 58664; // x 104, y 183: beside well row 20
constexpr int MARK_SLOT_STEP = 2880;     // one well row up
constexpr int RIGHT_MARK_DISTANCE = 110; // the right wall, x 214
// The slots are grooves of glyph ground; a lit mark is red and white in it.
constexpr uint8_t UNLIT_MARK = GLYPH_GROUND_INDEX;
constexpr uint8_t LIT_MARK[MARK_ROWS][MARK_WIDTH] = {{RED_EDGE_INDEX, UNLIT_MARK},
                                                     {RED_EDGE_INDEX, WHITE_EDGE_INDEX},
                                                     {UNLIT_MARK, WHITE_EDGE_INDEX}};
constexpr uint8_t UNLIT[MARK_ROWS][MARK_WIDTH] = {
    {UNLIT_MARK, UNLIT_MARK}, {UNLIT_MARK, UNLIT_MARK}, {UNLIT_MARK, UNLIT_MARK}};

void fillBand(int start, int end, uint8_t index) {
    for (int offset = start; offset < end; offset += SCREEN_WIDTH)
        std::memset(FrameBuffer + offset, index, WELL_WIDTH);
}

void paintMark(int offset, const uint8_t (*rows)[MARK_WIDTH]) {
    for (int side : {0, RIGHT_MARK_DISTANCE})
        for (int row = 0; row < MARK_ROWS; row++)
            std::memcpy(FrameBuffer + offset + side + SCREEN_WIDTH * row, rows[row], MARK_WIDTH);
}

} // namespace

void flashBand(int start, int end) {
    for (int cycle = 0; cycle < BAND_FLASH_CYCLES; cycle++) {
        waitWholeRetrace();
        fillBand(start, end, BAND_FLASH_ON);
        waitWholeRetrace();
        fillBand(start, end, BAND_FLASH_OFF);
    }
}

void drawBonusMarker(int slot) {
    paintMark(FIRST_MARK_OFFSET - MARK_SLOT_STEP * slot, LIT_MARK);
}

void clearBonusMarkers() {
    for (int slot = 0; slot < BONUS_MARK_SLOTS; slot++)
        paintMark(FIRST_MARK_OFFSET - MARK_SLOT_STEP * slot, UNLIT);
}
