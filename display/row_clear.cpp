#include "display/row_clear.h"

#include "display/key_discard.h"
#include "display/palette.h"
#include "display/well.h"
#include "machine/machine.h"
#include "state/game_state.h"

#include <cstring>

namespace {

constexpr int BAND_WIDTH = WELL.width;
constexpr int BAND_ROWS = CELL_HEIGHT;
constexpr int HALF = BAND_WIDTH / 2;
constexpr int SLIDE_START = 48; // the halves begin two pixels apart from the middle
constexpr int BLINKS = 20;

// The blink keeps the whole band (stride 100), the slide the right half in
// the first 450 bytes (stride 50); the left half goes in LeftHalfSave.
uint8_t RowSave[BAND_WIDTH * BAND_ROWS];
uint8_t LeftHalfSave[BAND_WIDTH * BAND_ROWS];

uint8_t* screenRow(uint16_t screenOffset, int i) {
    return FrameBuffer + screenOffset + SCREEN_WIDTH * i;
}
const uint8_t* backgroundRow(uint16_t backgroundOffset, int i) {
    return WellBackground + backgroundOffset + WELL.width * i;
}

void showBackground(uint16_t screenOffset, uint16_t backgroundOffset) {
    for (int i = 0; i < BAND_ROWS; i++)
        std::memcpy(screenRow(screenOffset, i), backgroundRow(backgroundOffset, i), BAND_WIDTH);
}

// The row splits in the middle and both halves slide out behind the walls;
// what passes the edges of the well is dropped, not drawn over the walls.
void slide(uint16_t screenOffset, uint16_t backgroundOffset) {
    for (int i = 0; i < BAND_ROWS; i++) {
        std::memcpy(RowSave + HALF * i, screenRow(screenOffset, i) + HALF, HALF);
        std::memcpy(LeftHalfSave + HALF * i, screenRow(screenOffset, i), HALF);
    }
    int step = !optionFlags.quickEraseOff ? 2 : 1;
    for (int w = SLIDE_START; w > 0; w -= step) {
        // The row's whole background first, then the halves over it: the
        // band's fixed width copies in a few moves, the width between the
        // halves, new each frame, only by a call.
        for (int i = 0; i < BAND_ROWS; i++) {
            uint8_t* row = screenRow(screenOffset, i);
            std::memcpy(row, backgroundRow(backgroundOffset, i), BAND_WIDTH);
            std::memcpy(row + BAND_WIDTH - w, RowSave + HALF * i, w);
            std::memcpy(row, LeftHalfSave + HALF * i + HALF - w, w);
        }
        discardOneKey();
        // One frame per refresh, as on a display that outlasts the retrace.
        waitWholeRetrace();
    }
    showBackground(screenOffset, backgroundOffset);
}

// Each state lasts one refresh; the band ends byte for byte as it began.
void blink(uint16_t screenOffset, uint16_t backgroundOffset) {
    for (int i = 0; i < BAND_ROWS; i++)
        std::memcpy(RowSave + BAND_WIDTH * i, screenRow(screenOffset, i), BAND_WIDTH);
    discardOneKey();
    for (int n = 0; n < BLINKS; n++) {
        waitWholeRetrace();
        showBackground(screenOffset, backgroundOffset);
        waitWholeRetrace();
        for (int i = 0; i < BAND_ROWS; i++)
            std::memcpy(screenRow(screenOffset, i), RowSave + BAND_WIDTH * i, BAND_WIDTH);
    }
}

} // namespace

void animateRowClear(uint16_t screenOffset, uint16_t backgroundOffset) {
    if (!optionFlags.smoothOff)
        slide(screenOffset, backgroundOffset);
    else if (optionFlags.quickEraseOff)
        blink(screenOffset, backgroundOffset);
}
