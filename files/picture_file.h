// The layout of a picture file, shared by the game's loader, the generators
// and kaplix-kpx: a header of 4 bytes, the 64000 pixels in screen layout,
// then the 768 bytes of the palette. A screen dump has the same layout.
#pragma once

#include "machine/machine.h"

#include <cstdint>

constexpr int PICTURE_HEADER_SIZE = 4;
constexpr int PICTURE_PALETTE_AT = PICTURE_HEADER_SIZE + FRAME_BUFFER_SIZE;
constexpr int PICTURE_FILE_SIZE = PICTURE_PALETTE_AT + PALETTE_BYTES;

// A picture that is not one of the game's numbered backgrounds.
constexpr int PICTURE_UNNUMBERED = -1;

// The header the generators and kaplix-kpx write and the game never reads:
// "KPX" and the picture's number as a digit, or a zero byte when unnumbered.
inline void writePictureHeader(uint8_t* header, int number) {
    header[0] = 'K';
    header[1] = 'P';
    header[2] = 'X';
    header[3] = number == PICTURE_UNNUMBERED ? 0 : static_cast<uint8_t>('0' + number);
}
