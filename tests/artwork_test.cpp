// The layout of the tiles and the glyphs, and what drawGlyph draws.

#include "display/glyphs.h"
#include "machine/machine.h"
#include "state/artwork.h"
#include "state/screen_layout.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Strip, then pixel row, then tile, then column: colour 2, variant 4 at (1, 4) is 1260 x 2 + 140 x
// 4 + 10 x 4 + 1 = 3121.
uint8_t tilePixel(int colour, int variant, int x, int y) {
    return TileSheet[TILE_STRIP_SIZE * colour + TILE_STRIP_STRIDE * y + TILE_WIDTH * variant + x];
}

// A pixel row runs through all 26 glyphs of its band, so the step down is 234, not 9. Glyph 51 is
// in band 1 and starts at column 9 x 25 = 225.
uint8_t glyphPixel(int glyph, int x, int y) {
    return GlyphFont[GLYPH_BAND_SIZE * (glyph / GLYPHS_PER_BAND) + GLYPH_BAND_STRIDE * y +
                     GLYPH_WIDTH * (glyph % GLYPHS_PER_BAND) + x];
}

// Bits: above 1, right 2, below 4, left 8, for variants 0 to 13.
constexpr int JOINS[TILE_VARIANTS] = {7, 13, 14, 11, 5, 6, 3, 12, 9, 10, 4, 8, 1, 2};

// The sizes the game's copy loops and the glyph codes rely on.
static_assert(TILE_SHEET_SIZE == 7 * 140 * 9);
static_assert(GLYPH_FONT_SIZE == 2 * 234 * 14);
// A capital's character code less 39 is its glyph: 'A' is 65 and gives 26, 'Z' is 90 and gives 51,
// the last glyph.
static_assert(GLYPH_LETTER_A == 'A' - 39);

// Between the signs and the capitals there are no strokes.
constexpr int FIRST_BLANK = GLYPH_QUESTION + 1;

} // namespace

TEST(TileSheet, EveryStripIsTheFirstRaisedByItsColour) {
    for (int colour = 0; colour < BLOCK_COLOURS; colour++)
        for (int i = 0; i < TILE_STRIP_SIZE; i++) {
            uint8_t first = TileSheet[i];
            // Indices below 32, such as the outline, are the same in each strip; the block shades
            // move up one ramp per colour, so 35 in strip 0 becomes 51 in strip 2.
            uint8_t expected = first >= BLOCK_SHADES_BASE ? first + BLOCK_SHADES * colour : first;
            ASSERT_EQ(TileSheet[TILE_STRIP_SIZE * colour + i], expected) << colour << " " << i;
        }
}

TEST(TileSheet, ClosedSidesAreOutlinedAndOpenSidesAreTube) {
    for (int variant = 0; variant < TILE_VARIANTS; variant++)
        for (int y = 0; y < TILE_HEIGHT; y++)
            for (int x = 0; x < TILE_WIDTH; x++) {
                int joins = JOINS[variant];
                // A closed side is outlined along its whole edge, corners included. Variant 4 has
                // joins 5, above and below, so its outline is columns 0 and 9 while rows 0 and 8
                // stay tube between them.
                bool outline = (!(joins & 1) && y == 0) || (!(joins & 2) && x == TILE_WIDTH - 1) ||
                               (!(joins & 4) && y == TILE_HEIGHT - 1) || (!(joins & 8) && x == 0);
                uint8_t pixel = tilePixel(0, variant, x, y);
                if (outline) {
                    EXPECT_EQ(pixel, OUTLINE_INDEX) << variant << ": " << x << "," << y;
                } else {
                    EXPECT_GE(pixel, blockShade(0, 0)) << variant << ": " << x << "," << y;
                    EXPECT_LE(pixel, blockShade(0, BLOCK_SHADES - 1));
                    EXPECT_NE(pixel, blockShade(0, 2)) << "shade 2 is never used";
                }
            }
}

TEST(TileSheet, ArmsAreShadedAcrossTheirWidth) {
    // Between its outlines the upright bar (variant 4) is 8 pixels wide and the flat bar (variant
    // 9) 7 high. With shade 2 left out there are seven shades, so the upright bar repeats shade 4
    // in its middle and the flat bar uses each once.
    const int acrossColumns[8] = {0, 1, 3, 4, 4, 5, 6, 7};
    const int acrossRows[7] = {0, 1, 3, 4, 5, 6, 7};
    for (int x = 1; x <= 8; x++)
        EXPECT_EQ(tilePixel(2, 4, x, 4), blockShade(2, acrossColumns[x - 1]))
            << "upright bar, " << x;
    for (int y = 1; y <= 7; y++)
        EXPECT_EQ(tilePixel(2, 9, 4, y), blockShade(2, acrossRows[y - 1])) << "flat bar, " << y;
}

TEST(GlyphFont, BandsHoldTheGlyphsInOrder) {
    for (int glyph = FIRST_BLANK; glyph < GLYPH_LETTER_A; glyph++)
        for (int y = 0; y < GLYPH_HEIGHT; y++)
            for (int x = 0; x < GLYPH_WIDTH; x++)
                ASSERT_EQ(glyphPixel(glyph, x, y), GLYPH_GROUND_INDEX) << glyph;
    // A has strokes where its bar crosses the middle.
    int strokes = 0;
    // The middle row has the base shade, 72 for letters; ground (20) and shadow (17) lie below it,
    // so the comparison counts just the stroke pixels.
    for (int x = 0; x < GLYPH_WIDTH; x++)
        strokes += glyphPixel(GLYPH_LETTER_A, x, GLYPH_MIDDLE_ROW) >= GLYPH_STROKE_BASE;
    EXPECT_GE(strokes, 6);
}

TEST(GlyphFont, StrokesAreShadedByRowAndShadowedOnTheGround) {
    for (int glyph = 0; glyph < GLYPH_COUNT; glyph++) {
        int base = glyph == GLYPH_QUESTION ? QUESTION_STROKE_BASE : GLYPH_STROKE_BASE;
        bool blank = glyph >= FIRST_BLANK && glyph < GLYPH_LETTER_A;
        int strokes = 0;
        for (int y = 0; y < GLYPH_HEIGHT; y++)
            for (int x = 0; x < GLYPH_WIDTH; x++) {
                uint8_t pixel = glyphPixel(glyph, x, y);
                // Whatever is neither ground nor shadow is taken for a stroke, so a stray index
                // fails the shade check below instead of passing unnoticed.
                bool stroke = pixel != GLYPH_GROUND_INDEX && pixel != GLYPH_SHADOW_INDEX;
                strokes += stroke;
                if (stroke) {
                    // The shade grows both ways from row 6: a letter has 72 there and 78 in rows 0
                    // and 12, the question mark 56 and 62.
                    ASSERT_EQ(pixel, base + std::abs(GLYPH_MIDDLE_ROW - y))
                        << glyph << ": " << x << "," << y;
                }
                ASSERT_FALSE(stroke && y == GLYPH_HEIGHT - 1) << "the last row holds only shadow";
            }
        // Works in both directions: glyphs 14 to 25 must have no stroke, and each other glyph at
        // least one.
        EXPECT_EQ(strokes == 0, blank) << glyph;
    }
}

TEST(GlyphFont, DrawGlyphCopiesOneGlyphAndNothingBeyondTheFont) {
    // The 7 marks pixels that nothing has drawn; the row above the glyph must still hold it
    // afterwards.
    std::memset(FrameBuffer, 7, FRAME_BUFFER_SIZE);
    // Z in the bottom-right corner.
    constexpr int LEFT = SCREEN_WIDTH - GLYPH_WIDTH, TOP = SCREEN_HEIGHT - GLYPH_HEIGHT;
    constexpr int Z = GLYPH_COUNT - 1;
    drawGlyph(Z, screenAt(LEFT, TOP));
    for (int y = 0; y < GLYPH_HEIGHT; y++)
        for (int x = 0; x < GLYPH_WIDTH; x++)
            ASSERT_EQ(FrameBuffer[screenAt(LEFT + x, TOP + y)], glyphPixel(Z, x, y));
    EXPECT_EQ(FrameBuffer[screenAt(LEFT, TOP - 1)], 7);
    // 52 is the first index past the font. Indices beyond either end must give a cell of plain
    // ground, not pixels read from outside the array.
    const int OUTSIDE[] = {GLYPH_COUNT, 1000, 0xffff, -1, -3};
    for (int outside : OUTSIDE) {
        drawGlyph(outside, 0);
        for (int y = 0; y < GLYPH_HEIGHT; y++)
            for (int x = 0; x < GLYPH_WIDTH; x++)
                ASSERT_EQ(FrameBuffer[screenAt(x, y)], GLYPH_GROUND_INDEX) << outside;
    }
}
