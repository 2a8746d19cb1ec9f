/*
 * Redraws every panel value from gameState on each call, comparing nothing with the screen; glyphs
 * sit GLYPH_WIDTH apart, so the third initial starts 2 * GLYPH_WIDTH past its field's offset.
 */
#include "display/score_panel.h"

#include "display/glyphs.h"
#include "state/artwork.h"
#include "state/game_state.h"

int fieldGlyphOffset(const PanelField& field, int position) {
    return field.offset() + GLYPH_WIDTH * position;
}

void drawPanel() {
    for (int i = 0; i < INITIALS; i++)
        drawLetter(gameState.recordInitials[i], fieldGlyphOffset(RECORD_INITIALS_FIELD, i));
    drawFiveDigits(gameState.recordScore, RECORD_SCORE_FIELD.offset());
    drawFiveDigits(gameState.score, SCORE_FIELD.offset());
    drawThreeDigits(gameState.rowsCleared, ROWS_CLEARED_FIELD.offset());
    drawGlyph(gameState.level, LEVEL_FIELD.offset());
}
