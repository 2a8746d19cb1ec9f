// The strokes of every glyph that has any, as 13 rows of 8 columns ('#' a
// stroke pixel); the ninth column and the fourteenth row hold the shadow.
#pragma once

#include "state/artwork.h"

constexpr int SHAPE_WIDTH = 8;
constexpr int SHAPE_ROWS = 13;

struct GlyphShape {
    int glyph;
    const char* rows[SHAPE_ROWS];
};

constexpr int letterGlyph(char capital) {
    return GLYPH_LETTER_A + (capital - 'A');
}

extern const GlyphShape DIGIT_SHAPES[];
extern const int DIGIT_SHAPES_COUNT;
extern const GlyphShape LETTER_SHAPES[];
extern const int LETTER_SHAPES_COUNT;
