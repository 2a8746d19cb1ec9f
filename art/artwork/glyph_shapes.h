// The strokes of every glyph that has any, as 13 rows of 8 columns ('#' a
// stroke pixel); the ninth column and the fourteenth row hold the shadow.
#pragma once

constexpr int SHAPE_WIDTH = 8;
constexpr int SHAPE_ROWS = 13;

struct GlyphShape {
    int glyph;
    const char* rows[SHAPE_ROWS];
};

extern const GlyphShape DIGIT_SHAPES[];
extern const int DIGIT_SHAPES_COUNT;
extern const GlyphShape LETTER_SHAPES[];
extern const int LETTER_SHAPES_COUNT;
