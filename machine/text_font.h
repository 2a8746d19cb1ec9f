// The 8 x 8 character shapes of the text screen, for the printable ASCII
// characters 32 to 126, and its sixteen colours. Pure data, so that build
// tools may draw with it too.
#pragma once

#include <cstdint>

constexpr int TEXT_GLYPH_WIDTH = 8;
constexpr int TEXT_GLYPH_HEIGHT = 8;

// TEXT_GLYPH_HEIGHT row bytes, top row first, bit 7 the leftmost pixel. Any
// character outside 32..126 gives the blank shape of the space.
const uint8_t* textGlyph(unsigned char c);

// The CGA colours the VGA BIOS loads for text, 6 bits a component: the dark
// ones at two thirds, the bright ones a third higher, and brown not dark
// yellow. Palette entries 0 to 15 hold them in text mode.
constexpr int TEXT_COLOURS = 16;
// clang-format off
constexpr uint8_t TEXT_PALETTE[TEXT_COLOURS][3] = {
    { 0,  0,  0}, { 0,  0, 42}, { 0, 42,  0}, { 0, 42, 42},
    {42,  0,  0}, {42,  0, 42}, {42, 21,  0}, {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};
// clang-format on
