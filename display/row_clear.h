// The animation of one full row before it is removed, drawn on the screen
// alone: the Board still holds the row while it runs.
#pragma once

#include <cstdint>

// screenOffset: the FrameBuffer offset of the row's band; backgroundOffset:
// the same band in the WellBackground.
void animateRowClear(uint16_t screenOffset, uint16_t backgroundOffset);
