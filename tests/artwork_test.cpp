// The layout of the tiles and the glyphs, and what drawGlyph draws.

#include "art/artwork.h"
#include "machine/machine.h"
#include "rules/score_panel.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

uint8_t tilePixel(int colour, int variant, int x, int y) {
    return TileSheet[TILE_STRIP_SIZE * colour + TILE_STRIP_STRIDE * y + TILE_WIDTH * variant + x];
}

uint8_t glyphPixel(int glyph, int x, int y) {
    return GlyphFont[GLYPH_BAND_SIZE * (glyph / 26) + GLYPH_BAND_STRIDE * y + 9 * (glyph % 26) + x];
}

// Bits: above 1, right 2, below 4, left 8, for variants 0 to 13.
constexpr int JOINS[14] = {7, 13, 14, 11, 5, 6, 3, 12, 9, 10, 4, 8, 1, 2};

} // namespace

TEST(TileSheet, EveryStripIsTheFirstRaisedByItsColour) {
    EXPECT_EQ(TILE_SHEET_SIZE, 6 * 1260 + 8 * 140 + 130 + 10);
    for (int colour = 0; colour < BLOCK_COLOURS; colour++)
        for (int i = 0; i < TILE_STRIP_SIZE; i++) {
            uint8_t first = TileSheet[i];
            uint8_t expected = first >= BLOCK_SHADES_BASE ? first + 8 * colour : first;
            ASSERT_EQ(TileSheet[TILE_STRIP_SIZE * colour + i], expected) << colour << " " << i;
        }
}

TEST(TileSheet, ClosedSidesAreOutlinedAndOpenSidesAreTube) {
    for (int variant = 0; variant < TILE_VARIANTS; variant++)
        for (int y = 0; y < TILE_HEIGHT; y++)
            for (int x = 0; x < TILE_WIDTH; x++) {
                int joins = JOINS[variant];
                bool outline = (!(joins & 1) && y == 0) || (!(joins & 2) && x == 9) ||
                               (!(joins & 4) && y == 8) || (!(joins & 8) && x == 0);
                uint8_t pixel = tilePixel(0, variant, x, y);
                if (outline) {
                    EXPECT_EQ(pixel, OUTLINE_INDEX) << variant << ": " << x << "," << y;
                } else {
                    EXPECT_GE(pixel, 32) << variant << ": " << x << "," << y;
                    EXPECT_LE(pixel, 39);
                    EXPECT_NE(pixel, 34) << "shade 2 is never used";
                }
            }
}

TEST(TileSheet, ArmsAreShadedAcrossTheirWidth) {
    const int acrossColumns[8] = {0, 1, 3, 4, 4, 5, 6, 7};
    const int acrossRows[7] = {0, 1, 3, 4, 5, 6, 7};
    for (int x = 1; x <= 8; x++)
        EXPECT_EQ(tilePixel(2, 4, x, 4), 32 + 16 + acrossColumns[x - 1]) << "upright bar, " << x;
    for (int y = 1; y <= 7; y++)
        EXPECT_EQ(tilePixel(2, 9, 4, y), 32 + 16 + acrossRows[y - 1]) << "flat bar, " << y;
}

TEST(GlyphFont, BandsHoldTheGlyphsInOrder) {
    EXPECT_EQ(GLYPH_FONT_SIZE, 3276 + 13 * 234 + 225 + 9);
    for (int glyph = 14; glyph <= 25; glyph++)
        for (int y = 0; y < GLYPH_HEIGHT; y++)
            for (int x = 0; x < GLYPH_WIDTH; x++)
                ASSERT_EQ(glyphPixel(glyph, x, y), GLYPH_GROUND_INDEX) << glyph;
    // A has strokes where its bar crosses the middle, and 26 is 'A' - 39.
    EXPECT_EQ('A' - 39, GLYPH_LETTER_A);
    int strokes = 0;
    for (int x = 0; x < 9; x++)
        strokes += glyphPixel(GLYPH_LETTER_A, x, 6) >= 72;
    EXPECT_GE(strokes, 6);
}

TEST(GlyphFont, StrokesAreShadedByRowAndShadowedOnTheGround) {
    for (int glyph = 0; glyph < GLYPH_COUNT; glyph++) {
        int base = glyph == GLYPH_QUESTION ? QUESTION_STROKE_BASE : GLYPH_STROKE_BASE;
        bool blank = glyph >= 14 && glyph <= 25;
        int strokes = 0;
        for (int y = 0; y < GLYPH_HEIGHT; y++)
            for (int x = 0; x < GLYPH_WIDTH; x++) {
                uint8_t pixel = glyphPixel(glyph, x, y);
                bool stroke = pixel != GLYPH_GROUND_INDEX && pixel != GLYPH_SHADOW_INDEX;
                strokes += stroke;
                if (stroke) {
                    ASSERT_EQ(pixel, base + std::abs(6 - y)) << glyph << ": " << x << "," << y;
                }
                ASSERT_FALSE(stroke && y == 13) << "row 13 holds only shadow";
            }
        EXPECT_EQ(strokes == 0, blank) << glyph;
    }
}

TEST(GlyphFont, DrawGlyphCopiesOneGlyphAndNothingBeyondTheFont) {
    std::memset(FrameBuffer, 7, FRAME_BUFFER_SIZE);
    drawGlyph(51, 320 * 186 + 311); // Z in the bottom-right corner
    for (int y = 0; y < GLYPH_HEIGHT; y++)
        for (int x = 0; x < GLYPH_WIDTH; x++)
            ASSERT_EQ(FrameBuffer[320 * (186 + y) + 311 + x], glyphPixel(51, x, y));
    EXPECT_EQ(FrameBuffer[320 * 185 + 311], 7);
    const uint16_t OUTSIDE[] = {52, 1000, 0xffff, static_cast<uint16_t>(-3)};
    for (uint16_t outside : OUTSIDE) {
        drawGlyph(outside, 0);
        for (int y = 0; y < GLYPH_HEIGHT; y++)
            for (int x = 0; x < GLYPH_WIDTH; x++)
                ASSERT_EQ(FrameBuffer[320 * y + x], GLYPH_GROUND_INDEX) << outside;
    }
}
