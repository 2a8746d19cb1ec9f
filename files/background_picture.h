// The picture of a game screen: 64000 pixels straight into the FrameBuffer
// and 256 colours into the working Palette, which is not uploaded. The caller
// has made the display black first, so the load is never seen.
#pragma once

#include "machine/machine.h"

#include <cstdint>

// A picture file: a header the loader never reads, the pixels in screen
// layout, then the palette; anything after it is ignored.
constexpr int BACKGROUND_HEADER_SIZE = 4;
constexpr int PICTURE_PALETTE_AT = BACKGROUND_HEADER_SIZE + FRAME_BUFFER_SIZE;
constexpr int PICTURE_FILE_SIZE = PICTURE_PALETTE_AT + PALETTE_BYTES;

void loadBackgroundPicture(int16_t pictureNumber);
