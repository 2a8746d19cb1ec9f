#include "rules/score_panel.h"

#include "files/artwork.h"
#include "machine/machine.h"
#include "rules/game_state.h"

#include <cstring>

namespace {

constexpr int GLYPH_BLANK = 25;
constexpr int LETTER_GLYPH_OFFSET = 39; // a capital's character code minus this

constexpr int RECORD_INITIALS_AT = 3537;
constexpr int RECORD_SCORE_AT = 3574;
constexpr int SCORE_AT = 12214;
constexpr int ROWS_CLEARED_AT = 20863;
constexpr int LEVEL_AT = 29512;

int32_t quotient(int32_t value, int32_t divisor) {
    return value / divisor;
}

// The first position is not reduced: a value too large for the field shows
// the glyph of its leading quotient there.
void drawFiveDigits(int32_t v, int offset) {
    const int32_t digits[5] = {quotient(v, 10000), quotient(v, 1000) - 10 * quotient(v, 10000),
                               quotient(v, 100) - 10 * quotient(v, 1000),
                               quotient(v, 10) - 10 * quotient(v, 100), v - 10 * quotient(v, 10)};
    for (int i = 0; i < 5; i++)
        drawGlyph(static_cast<uint16_t>(digits[i]), offset + GLYPH_WIDTH * i);
}

void drawThreeDigits(int16_t r, int offset) {
    const int digits[3] = {r / 100, r / 10 - 10 * (r / 100), r - 10 * (r / 10)};
    for (int i = 0; i < 3; i++)
        drawGlyph(static_cast<uint16_t>(digits[i]), offset + GLYPH_WIDTH * i);
}

} // namespace

// Glyphs beyond the font (negative digits, huge values, strange initials)
// draw as the blank glyph: nothing is ever read outside the font.
void drawGlyph(uint16_t glyph, int offset) {
    if (glyph >= GLYPH_COUNT)
        glyph = GLYPH_BLANK;
    const uint8_t* source = GlyphFont + GLYPH_BAND_SIZE * (glyph / GLYPHS_PER_BAND) +
                            GLYPH_WIDTH * (glyph % GLYPHS_PER_BAND);
    for (int row = 0; row < GLYPH_HEIGHT; row++)
        std::memcpy(FrameBuffer + offset + SCREEN_WIDTH * row, source + GLYPH_BAND_STRIDE * row,
                    GLYPH_WIDTH);
}

// TEMPORARY: the record follows the score, but no initials are asked for yet.
void updatePanel() {
    if (gameState.score > gameState.recordScore) {
        gameState.recordChanged = 1;
        if (gameState.recordState == RECORD_UNBEATEN)
            gameState.recordState = RECORD_INITIALS_TAKEN;
        gameState.recordScore = gameState.score;
    }
    for (int i = 0; i < 3; i++)
        drawGlyph(static_cast<uint16_t>(gameState.recordInitials[i] - LETTER_GLYPH_OFFSET),
                  RECORD_INITIALS_AT + GLYPH_WIDTH * i);
    drawFiveDigits(gameState.recordScore, RECORD_SCORE_AT);
    drawFiveDigits(gameState.score, SCORE_AT);
    drawThreeDigits(gameState.rowsCleared, ROWS_CLEARED_AT);
    drawGlyph(static_cast<uint16_t>(gameState.level), LEVEL_AT);
}
