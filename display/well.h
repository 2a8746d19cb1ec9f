// Drawing the well. The picture of the level already shows the empty well;
// its 100 x 180 pixels are captured as the WellBackground after each load.
// From then on redrawWell draws only the cells in which the Board differs
// from the ShadowBoard: blocks from their tiles, empty cells from the capture.
#pragma once

#include "state/screen_layout.h"

#include <cstdint>

constexpr int WELL_BACKGROUND_SIZE = WELL.width * WELL.height;
constexpr int WORK_BUFFER_SIZE = 47200;

extern uint8_t WellBackground[WELL_BACKGROUND_SIZE];
// Scratch: a second copy of the WellBackground first, the record panels'
// screen column after it.
extern uint8_t WorkBuffer[WORK_BUFFER_SIZE];

// Where the band of a well row (1 to 20) starts in the WellBackground.
constexpr int backgroundBandOffset(int row) {
    return WELL.width * CELL_HEIGHT * (row - 1);
}

void captureWellBackground();
void redrawWell();
void drawTile(int variant, int colour, int offset);

// The band of well rows from start (the FrameBuffer offset of its top-left
// pixel) to end flashes white and black at every refresh for 100 refreshes
// and is left black; the callers redraw the whole well after it.
void flashBand(int start, int end);

// A pair of marks on the two walls for each stored bonus row; slot 0 is
// beside the bottom row of the well.
void drawBonusMarker(int slot);
void clearBonusMarkers();
