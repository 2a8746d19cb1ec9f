#include "display/glyphs.h"

#include "machine/machine.h"
#include "state/artwork.h"

#include <cstring>

namespace {

constexpr int LETTER_GLYPH_OFFSET = 'A' - GLYPH_LETTER_A;

} // namespace

void drawGlyph(int glyph, int offset) {
    if (glyph < 0 || glyph >= GLYPH_COUNT)
        glyph = GLYPH_BLANK;
    const uint8_t* source = GlyphFont + GLYPH_BAND_SIZE * (glyph / GLYPHS_PER_BAND) +
                            GLYPH_WIDTH * (glyph % GLYPHS_PER_BAND);
    for (int row = 0; row < GLYPH_HEIGHT; row++)
        std::memcpy(FrameBuffer + offset + SCREEN_WIDTH * row, source + GLYPH_BAND_STRIDE * row,
                    GLYPH_WIDTH);
}

void drawLetter(uint8_t character, int offset) {
    drawGlyph(character - LETTER_GLYPH_OFFSET, offset);
}

// Each digit is the quotient at its place less ten times the one before, so
// a negative value gives negative digits, which draw blank.
void drawFiveDigits(int32_t v, int offset) {
    const int32_t digits[5] = {v / 10000, v / 1000 - 10 * (v / 10000), v / 100 - 10 * (v / 1000),
                               v / 10 - 10 * (v / 100), v - 10 * (v / 10)};
    for (int i = 0; i < 5; i++)
        drawGlyph(digits[i], offset + GLYPH_WIDTH * i);
}

void drawThreeDigits(int16_t r, int offset) {
    const int digits[3] = {r / 100, r / 10 - 10 * (r / 100), r - 10 * (r / 10)};
    for (int i = 0; i < 3; i++)
        drawGlyph(digits[i], offset + GLYPH_WIDTH * i);
}
