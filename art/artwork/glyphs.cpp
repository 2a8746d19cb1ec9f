/*
 * Fills the font with the ground colour, then draws the digit and letter shapes over it. Drawing
 * writes only stroke and shadow pixels, so the fill must come first; a glyph without a shape stays
 * plain ground.
 */
#include "art/artwork/glyphs.h"

#include "art/artwork/glyph_shapes.h"
#include "state/artwork.h"

#include <cstdlib>
#include <cstring>

namespace {

// Glyphs of a band share its pixel rows, so one row down is a whole band stride away.
uint8_t* pixel(uint8_t* font, int glyph, int x, int y) {
    int band = glyph / GLYPHS_PER_BAND, position = glyph % GLYPHS_PER_BAND;
    return font + GLYPH_BAND_SIZE * band + GLYPH_BAND_STRIDE * y + GLYPH_WIDTH * position + x;
}

// The bounds are tested before rows is indexed, so x or y may be -1 or lie in the shadow's extra
// column or row.
bool stroke(const GlyphShape& shape, int x, int y) {
    return x >= 0 && y >= 0 && x < SHAPE_WIDTH && y < SHAPE_ROWS && shape.rows[y][x] == '#';
}

// The shading runs out from the middle row to both edges, so the strokes
// look rounded; the shadow falls one pixel right and down.
void paintGlyph(uint8_t* font, const GlyphShape& shape) {
    uint8_t base = shape.glyph == GLYPH_QUESTION ? QUESTION_STROKE_BASE : GLYPH_STROKE_BASE;
    for (int y = 0; y < GLYPH_HEIGHT; y++)
        for (int x = 0; x < GLYPH_WIDTH; x++) {
            uint8_t* p = pixel(font, shape.glyph, x, y);
            if (stroke(shape, x, y))
                *p = static_cast<uint8_t>(base + std::abs(GLYPH_MIDDLE_ROW - y));
            else if (stroke(shape, x - 1, y - 1))
                *p = GLYPH_SHADOW_INDEX;
        }
}

} // namespace

void paintGlyphFont(uint8_t* font) {
    std::memset(font, GLYPH_GROUND_INDEX, GLYPH_FONT_SIZE);
    for (int i = 0; i < DIGIT_SHAPES_COUNT; i++)
        paintGlyph(font, DIGIT_SHAPES[i]);
    for (int i = 0; i < LETTER_SHAPES_COUNT; i++)
        paintGlyph(font, LETTER_SHAPES[i]);
}
