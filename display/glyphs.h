// The 9 x 14 glyphs of the score panel and the initials entry, copied pixel
// for pixel from the GlyphFont with their top-left at a FrameBuffer offset.
// Glyphs beyond the font (negative digits, huge values, strange initials)
// draw as the blank glyph: nothing is ever read outside the font.
#pragma once

#include <cstdint>

void drawGlyph(int glyph, int offset);
// A character code as its capital's glyph; only A to Z have one.
void drawLetter(uint8_t character, int offset);
// The first position is not reduced: a value too large for the field shows
// the glyph of its leading quotient there.
void drawFiveDigits(int32_t value, int offset);
void drawThreeDigits(int16_t value, int offset);
