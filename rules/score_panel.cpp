#include "rules/score_panel.h"

#include "display/glyphs.h"
#include "display/record_panels.h"
#include "display/score_panel.h"
#include "files/settings.h"
#include "machine/machine.h"
#include "state/artwork.h"
#include "state/game_state.h"
#include "state/screen_layout.h"

#include <cstring>

namespace {

// A lower-case letter is read as its capital; other codes from 'a' up stay
// outside the letters and are ignored with them.
constexpr int8_t FIRST_LOWER_CASE = 'a';
constexpr int8_t LOWER_TO_UPPER = 'a' - 'A';
constexpr uint8_t INITIAL_NOT_TYPED = '?';

// Exactly three letters, no way back: each is shown in the box and at once
// in the record line beside the well.
void enterInitials() {
    gameState.recordState = RecordState::InitialsTaken;
    showRecordPanels();
    drawGlyph(GLYPH_QUESTION, fieldGlyphOffset(INITIALS_ENTRY_FIELD, 0));
    // The record line shows question marks for the initials not typed yet,
    // and so does a record saved by a quit in the middle of the entry: the
    // old holder's initials never stay beside the new holder's.
    std::memset(gameState.recordInitials, INITIAL_NOT_TYPED, INITIALS);
    for (int i = 0; i < INITIALS; i++)
        drawGlyph(GLYPH_QUESTION, fieldGlyphOffset(RECORD_INITIALS_FIELD, i));
    awaitFromPlayer(Awaiting::Initials);
    for (int i = 0; i < INITIALS; i++) {
        uint8_t ch = static_cast<uint8_t>(readInitial());
        gameState.recordInitials[i] = ch;
        drawLetter(ch, fieldGlyphOffset(INITIALS_ENTRY_FIELD, i));
        if (i < INITIALS - 1)
            drawGlyph(GLYPH_QUESTION, fieldGlyphOffset(INITIALS_ENTRY_FIELD, i + 1));
        drawLetter(ch, fieldGlyphOffset(RECORD_INITIALS_FIELD, i));
    }
    awaitFromPlayer(Awaiting::Play);
    hideRecordPanels();
}

} // namespace

char readInitial() {
    for (;;) {
        int8_t ch = static_cast<int8_t>(readKey().character);
        if (ch >= FIRST_LOWER_CASE)
            ch = static_cast<int8_t>(ch - LOWER_TO_UPPER);
        if (ch >= 'A' && ch <= 'Z')
            return ch;
    }
}

// The record follows the score as soon as the score is higher; the first
// time in a game, the game stops right here for the initials.
void updatePanelAndTakeInitials() {
    if (gameState.score > gameState.recordScore) {
        gameState.recordChanged = true;
        if (gameState.recordState == RecordState::Unbeaten)
            gameState.recordState = RecordState::JustBeaten;
        gameState.recordScore = gameState.score;
    }
    drawPanel();
    if (gameState.recordState == RecordState::JustBeaten) {
        enterInitials();
        // Stored at once: a window killed or a tab closed later keeps it.
        storeChangedFiles();
    }
}
