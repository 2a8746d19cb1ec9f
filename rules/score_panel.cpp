#include "rules/score_panel.h"

#include "art/artwork.h"
#include "display/glyphs.h"
#include "display/record_panels.h"
#include "files/settings.h"
#include "machine/machine.h"
#include "state/game_state.h"
#include "state/screen_layout.h"

#include <cstring>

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

constexpr int INITIALS = 3;
constexpr uint8_t INITIAL_NOT_TYPED = '?';

int fieldAt(const PanelField& field, int position) {
    return field.offset() + GLYPH_WIDTH * position;
}

// Exactly three letters, no way back: each is shown in the box and at once
// in the record line beside the well.
void enterInitials() {
    gameState.recordState = RecordState::RECORD_INITIALS_TAKEN;
    showRecordPanels();
    drawGlyph(GLYPH_QUESTION, fieldAt(INITIALS_ENTRY_FIELD, 0));
    // The record line shows question marks for the initials not typed yet,
    // and so does a record saved by a quit in the middle of the entry: the
    // old holder's initials never stay beside the new holder's.
    std::memset(gameState.recordInitials, INITIAL_NOT_TYPED, INITIALS);
    for (int i = 0; i < INITIALS; i++)
        drawGlyph(GLYPH_QUESTION, fieldAt(RECORD_INITIALS_FIELD, i));
    for (int i = 0; i < INITIALS; i++) {
        uint8_t ch = static_cast<uint8_t>(readInitial());
        gameState.recordInitials[i] = ch;
        drawLetter(ch, fieldAt(INITIALS_ENTRY_FIELD, i));
        if (i < INITIALS - 1)
            drawGlyph(GLYPH_QUESTION, fieldAt(INITIALS_ENTRY_FIELD, i + 1));
        drawLetter(ch, fieldAt(RECORD_INITIALS_FIELD, i));
    }
    hideRecordPanels();
}

} // namespace

// The record follows the score as soon as the score is higher; the first
// time in a game, the game stops right here for the initials.
void updatePanel() {
    if (gameState.score > gameState.recordScore) {
        gameState.recordChanged = true;
        if (gameState.recordState == RecordState::RECORD_UNBEATEN)
            gameState.recordState = RecordState::RECORD_JUST_BEATEN;
        gameState.recordScore = gameState.score;
    }
    for (int i = 0; i < INITIALS; i++)
        drawLetter(gameState.recordInitials[i], fieldAt(RECORD_INITIALS_FIELD, i));
    drawFiveDigits(gameState.recordScore, RECORD_SCORE_FIELD.offset());
    drawFiveDigits(gameState.score, SCORE_FIELD.offset());
    drawThreeDigits(gameState.rowsCleared, ROWS_CLEARED_FIELD.offset());
    drawGlyph(gameState.level, LEVEL_FIELD.offset());
    if (gameState.recordState == RecordState::RECORD_JUST_BEATEN) {
        enterInitials();
        // Stored at once: a window killed or a tab closed later keeps it.
        storeChangedFiles();
    }
}
