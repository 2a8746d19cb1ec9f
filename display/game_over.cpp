#include "display/game_over.h"

#include "display/key_discard.h"
#include "display/palette.h"
#include "display/well.h"
#include "machine/machine.h"
#include "state/artwork.h"
#include "state/game_state.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int MOSAIC_FIRST = 2;
constexpr int MOSAIC_LAST = 180;

// The words move one row a frame and touch in the last frame; in frame 0 both
// lie just outside the well.
constexpr int CAPTION_LAST_FRAME = 90;

const uint8_t* const TopWord = GameOverCaption;
const uint8_t* const BottomWord = GameOverCaption + CAPTION_WIDTH * CAPTION_WORD_HEIGHT;

uint8_t* wellRow(int y) {
    return FrameBuffer + SCREEN_WIDTH * y + WELL.x;
}

bool inWell(int y) {
    return y >= WELL.y && y <= WELL.bottom();
}

// Only the rows that lie in the well are drawn.
void drawWord(const uint8_t* word, int top) {
    for (int i = 0; i < CAPTION_WORD_HEIGHT; i++)
        if (inWell(top + i))
            std::memcpy(wellRow(top + i), word + CAPTION_WIDTH * i, CAPTION_WIDTH);
}

// The WorkBuffer keeps the capture that the mosaic never touched.
void restoreRow(int y) {
    if (inWell(y))
        std::memcpy(wellRow(y), WorkBuffer + WELL.width * (y - WELL.y), WELL.width);
}

// The well shows step n - 1 of the mosaic (the capture itself before step
// 2) and takes step n. The rows of a block row are alike in both steps, so a
// row below another of the same block row in each step differs from what the
// well shows exactly when the row above it did: only the rows that begin a
// block row in either step are compared, and only the rows that differ are
// written, each from the first row of its block row, which the step keeps.
// Most rows of the late steps stay as they are.
void showMosaicStep(int n) {
    bool differs = true;
    int inStep = 0;   // y % n
    int inBefore = 0; // y % (n - 1)
    const uint8_t* row = nullptr;
    for (int y = 0; y < WELL.height; y++) {
        uint8_t* shown = wellRow(WELL.y + y);
        if (inStep == 0)
            row = WellBackground + WELL.width * y;
        if (inStep == 0 || inBefore == 0)
            differs = std::memcmp(shown, row, WELL.width) != 0;
        if (differs)
            std::memcpy(shown, row, WELL.width);
        if (++inStep == n)
            inStep = 0;
        if (++inBefore == n - 1)
            inBefore = 0;
    }
}

// After the last step every row of the WellBackground holds what the screen
// shows in it, as after the capture.
void spreadBlockRows(int n) {
    for (int y = 0; y < WELL.height; y++)
        if (y % n != 0)
            std::memcpy(WellBackground + WELL.width * y, mosaicRow(y, n), WELL.width);
}

// One frame per refresh even where drawing it takes less than the retrace;
// one pending key is thrown away per frame.
void endFrame() {
    waitWholeRetrace();
    discardOneKey();
}

void bringInCaption() {
    for (int f = 0;; f++) {
        int topWordY = CAPTION.y - CAPTION_LAST_FRAME + f;
        int bottomWordY = CAPTION.y + CAPTION_WORD_HEIGHT + CAPTION_LAST_FRAME - f;
        drawWord(TopWord, topWordY);
        drawWord(BottomWord, bottomWordY);
        endFrame();
        if (f == CAPTION_LAST_FRAME)
            return;
        // The rows the words leave in the next frame show the well again.
        restoreRow(topWordY);
        restoreRow(bottomWordY + CAPTION_WORD_HEIGHT - 1);
    }
}

} // namespace

const uint8_t* mosaicRow(int y, int n) {
    return WellBackground + WELL.width * (y - y % n);
}

// A block row's first row in step n lies in a block row of step n - 1 that
// begins at most n - 1 rows above it, and no row between them begins a block
// row of step n: the source is never a row this step has already written.
// Within the row, each block's first pixel lies left of what it fills.
void pixelateWellBackground(int n) {
    for (int top = 0; top < WELL.height; top += n) {
        const uint8_t* source = mosaicRow(top, n - 1);
        uint8_t* first = WellBackground + WELL.width * top;
        for (int x = 0; x < WELL.width; x += n)
            std::memset(first + x, source[x], std::min(n, WELL.width - x));
    }
}

void showGameOver() {
    if (optionFlags.smoothOff) {
        drawWord(TopWord, CAPTION.y);
        drawWord(BottomWord, CAPTION.y + CAPTION_WORD_HEIGHT);
        return;
    }
    captureWellBackground();
    for (int n = MOSAIC_FIRST; n <= MOSAIC_LAST; n++) {
        pixelateWellBackground(n);
        showMosaicStep(n);
        endFrame();
    }
    spreadBlockRows(MOSAIC_LAST);
    bringInCaption();
}
