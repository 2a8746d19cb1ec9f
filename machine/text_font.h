// The 8 x 8 character shapes of the text screen, for the printable ASCII
// characters 32 to 126. Pure data, so that build tools may draw with it too.
#pragma once

#include <cstdint>

constexpr int TEXT_GLYPH_WIDTH = 8;
constexpr int TEXT_GLYPH_HEIGHT = 8;

// TEXT_GLYPH_HEIGHT row bytes, top row first, bit 7 the leftmost pixel. Any
// character outside 32..126 gives the blank shape of the space.
const uint8_t* textGlyph(unsigned char c);
