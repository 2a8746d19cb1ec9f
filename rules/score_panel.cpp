#include "rules/score_panel.h"

#include "art/artwork.h"
#include "display/record_panels.h"
#include "machine/machine.h"
#include "state/game_state.h"

#include <cstring>

namespace {

constexpr int GLYPH_BLANK = 25;
constexpr int LETTER_GLYPH_OFFSET = 39; // a capital's character code minus this

constexpr int RECORD_INITIALS_AT = 3537;
constexpr int RECORD_SCORE_AT = 3574;
constexpr int SCORE_AT = 12214;
constexpr int ROWS_CLEARED_AT = 20863;
constexpr int LEVEL_AT = 29512;
constexpr int INITIALS_ENTRY_AT = 33064; // x 104, y 103: inside the initials box
constexpr int INITIALS = 3;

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

char readInitial() {
    for (;;) {
        int8_t ch = static_cast<int8_t>(readKey().character);
        if (ch > 96)
            ch = static_cast<int8_t>(ch - 32);
        if (ch >= 'A' && ch <= 'Z')
            return ch;
    }
}

namespace {

uint16_t letterGlyph(uint8_t character) {
    return static_cast<uint16_t>(character - LETTER_GLYPH_OFFSET);
}

// Exactly three letters, no way back: each is shown in the box and at once
// in the record line beside the well.
void enterInitials() {
    gameState.recordState = RECORD_INITIALS_TAKEN;
    showRecordPanels();
    drawGlyph(GLYPH_QUESTION, INITIALS_ENTRY_AT);
    for (int i = 0; i < INITIALS; i++)
        drawGlyph(GLYPH_QUESTION, RECORD_INITIALS_AT + GLYPH_WIDTH * i);
    for (int i = 0; i < INITIALS; i++) {
        char ch = readInitial();
        gameState.recordInitials[i] = static_cast<uint8_t>(ch);
        drawGlyph(letterGlyph(ch), INITIALS_ENTRY_AT + GLYPH_WIDTH * i);
        if (i < INITIALS - 1)
            drawGlyph(GLYPH_QUESTION, INITIALS_ENTRY_AT + GLYPH_WIDTH * (i + 1));
        drawGlyph(letterGlyph(ch), RECORD_INITIALS_AT + GLYPH_WIDTH * i);
    }
    hideRecordPanels();
}

} // namespace

// The record follows the score as soon as the score is higher; the first
// time in a game, the game stops right here for the initials.
void updatePanel() {
    if (gameState.score > gameState.recordScore) {
        gameState.recordChanged = 1;
        if (gameState.recordState == RECORD_UNBEATEN)
            gameState.recordState = RECORD_JUST_BEATEN;
        gameState.recordScore = gameState.score;
    }
    for (int i = 0; i < INITIALS; i++)
        drawGlyph(letterGlyph(gameState.recordInitials[i]), RECORD_INITIALS_AT + GLYPH_WIDTH * i);
    drawFiveDigits(gameState.recordScore, RECORD_SCORE_AT);
    drawFiveDigits(gameState.score, SCORE_AT);
    drawThreeDigits(gameState.rowsCleared, ROWS_CLEARED_AT);
    drawGlyph(static_cast<uint16_t>(gameState.level), LEVEL_AT);
    if (gameState.recordState == RECORD_JUST_BEATEN)
        enterInitials();
}
