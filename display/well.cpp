/*
 * Keeps the well on the screen in step with the Board by copying pixels into the FrameBuffer. The
 * capture must run while the screen shows the empty well, since those pixels are what later wipes
 * blocks away. A caller copies the Board to the ShadowBoard, changes the Board and then calls
 * redrawWell, which finds the difference but leaves the ShadowBoard as it was. The band flash and
 * the bonus marks look at neither board and write fixed palette indices.
 */
#include "display/well.h"

#include "machine/machine.h"
#include "state/artwork.h"
#include "state/board.h"

#include <cstring>

uint8_t WellBackground[WELL_BACKGROUND_SIZE];
uint8_t WorkBuffer[WORK_BUFFER_SIZE];

void captureWellBackground() {
    for (int y = 0; y < WELL.height; y++)
        std::memcpy(WellBackground + WELL.width * y, FrameBuffer + WELL.offset() + SCREEN_WIDTH * y,
                    WELL.width);
    // The copy takes the first 18000 bytes (100 * 180) of the WorkBuffer; the other 29200 are left
    // alone.
    std::memcpy(WorkBuffer, WellBackground, WELL_BACKGROUND_SIZE);
}

namespace {

constexpr int WELL_COLUMNS = WELL_LAST_COLUMN - WELL_FIRST_COLUMN + 1;

// The variant counts too: a moved or turned piece can cover a cell with its own colour again but
// need another tile there.
bool cellChanged(int code) {
    int variant = VARIANT_OFFSET + code;
    return board[code] != shadowBoard[code] || board[variant] != shadowBoard[variant];
}

// A row emptied whole, as a clear leaves the rows it moves down from.
bool emptiedWhole(int row) {
    // One cell that was already empty makes this false, so a row that had a gap is wiped cell by
    // cell.
    for (int column = WELL_FIRST_COLUMN; column <= WELL_LAST_COLUMN; column++) {
        int code = cellIndex(column, row);
        if (board[code] != CELL_EMPTY || !cellChanged(code))
            return false;
    }
    return true;
}

// The cells of a row lie side by side both on the screen and in the well's
// background, so an emptied row is one copy per line.
static_assert(WELL_COLUMNS * CELL_WIDTH == WELL.width);

void drawBackgroundRow(int row) {
    // Lines are WELL.width apart in the capture but SCREEN_WIDTH apart on the screen, so each line
    // needs its own copy.
    const uint8_t* source = WellBackground + backgroundBandOffset(row);
    uint8_t* target = FrameBuffer + rowBandOffset(row);
    for (int y = 0; y < CELL_HEIGHT; y++)
        std::memcpy(target + SCREEN_WIDTH * y, source + WELL.width * y, WELL.width);
}

void drawBackgroundCell(int column, int row) {
    // Columns count from 1: column 3 starts 2 * CELL_WIDTH into the band.
    const uint8_t* source = WellBackground + backgroundBandOffset(row) + CELL_WIDTH * (column - 1);
    uint8_t* target = FrameBuffer + cellOffset(column, row);
    for (int y = 0; y < CELL_HEIGHT; y++)
        std::memcpy(target + SCREEN_WIDTH * y, source + WELL.width * y, CELL_WIDTH);
}

} // namespace

// No retrace wait: a move must reach the screen within the same pass.
void redrawWell() {
    constexpr size_t ROW_BYTES = sizeof(CellCode) * WELL_COLUMNS;
    for (int row = WELL_FIRST_ROW; row <= WELL_LAST_ROW; row++) {
        // Most rows are as the screen shows them: two compares tell.
        int first = cellIndex(WELL_FIRST_COLUMN, row);
        // Colours and variants lie VARIANT_OFFSET apart in the Board, so a row is two separate
        // runs of bytes.
        if (std::memcmp(board + first, shadowBoard + first, ROW_BYTES) == 0 &&
            std::memcmp(board + VARIANT_OFFSET + first, shadowBoard + VARIANT_OFFSET + first,
                        ROW_BYTES) == 0)
            continue;
        if (emptiedWhole(row)) {
            drawBackgroundRow(row);
            continue;
        }
        for (int column = WELL_FIRST_COLUMN; column <= WELL_LAST_COLUMN; column++) {
            int code = cellIndex(column, row);
            if (!cellChanged(code))
                continue;
            if (board[code] == CELL_EMPTY)
                drawBackgroundCell(column, row);
            else
                drawTile(board[VARIANT_OFFSET + code], board[code], cellOffset(column, row));
        }
    }
}

void drawTile(int variant, int colour, int offset) {
    // Each colour has its own strip with the variants side by side, so a tile's lines are a whole
    // strip stride apart.
    const uint8_t* source = TileSheet + TILE_STRIP_SIZE * colour + TILE_WIDTH * variant;
    for (int y = 0; y < TILE_HEIGHT; y++)
        std::memcpy(FrameBuffer + offset + SCREEN_WIDTH * y, source + TILE_STRIP_STRIDE * y,
                    TILE_WIDTH);
}

namespace {

constexpr uint8_t BAND_FLASH_ON = WHITE_EDGE_INDEX;
constexpr uint8_t BAND_FLASH_OFF = BLACK_INDEX;
constexpr int BAND_FLASH_CYCLES = 50;

// The grooves are glyph ground; a lit mark is red and white in it.
constexpr uint8_t UNLIT_MARK = GLYPH_GROUND_INDEX;
constexpr uint8_t LIT[MARK_HEIGHT][MARK_WIDTH] = {{RED_EDGE_INDEX, UNLIT_MARK},
                                                  {RED_EDGE_INDEX, WHITE_EDGE_INDEX},
                                                  {UNLIT_MARK, WHITE_EDGE_INDEX}};
constexpr uint8_t UNLIT[MARK_HEIGHT][MARK_WIDTH] = {
    {UNLIT_MARK, UNLIT_MARK}, {UNLIT_MARK, UNLIT_MARK}, {UNLIT_MARK, UNLIT_MARK}};

void fillBand(int start, int end, uint8_t index) {
    // The end is exclusive: start + 9 * SCREEN_WIDTH fills nine lines.
    for (int offset = start; offset < end; offset += SCREEN_WIDTH)
        std::memset(FrameBuffer + offset, index, WELL.width);
}

void paintMark(int slot, const uint8_t (*rows)[MARK_WIDTH]) {
    for (const ScreenRect& groove : MARK_GROOVES)
        for (int row = 0; row < MARK_HEIGHT; row++)
            std::memcpy(FrameBuffer + screenAt(groove.x, markY(slot) + row), rows[row], MARK_WIDTH);
}

} // namespace

void flashBand(int start, int end) {
    for (int cycle = 0; cycle < BAND_FLASH_CYCLES; cycle++) {
        // Waiting before each fill keeps either colour up for a refresh; the last black fill
        // returns without a wait.
        waitWholeRetrace();
        fillBand(start, end, BAND_FLASH_ON);
        waitWholeRetrace();
        fillBand(start, end, BAND_FLASH_OFF);
    }
}

void drawBonusMarker(int slot) {
    paintMark(slot, LIT);
}

// Puts out every slot, lit or not, with the groove colour, as the capture holds only the well and
// not its walls.
void clearBonusMarkers() {
    for (int slot = 0; slot < MARK_SLOTS; slot++)
        paintMark(slot, UNLIT);
}
