#include "flow/main_loop.h"

#include "display/palette.h"
#include "display/well.h"
#include "files/background_picture.h"
#include "files/settings.h"
#include "flow/random.h"
#include "flow/title_menu.h"
#include "machine/machine.h"
#include "rules/score_panel.h"
#include "state/board.h"
#include "state/game_state.h"

#include <cstring>

namespace {

bool menuEndedWithEsc(uint16_t result) {
    return result > 255;
}

void clearPalette() {
    std::memset(Palette, 0, sizeof Palette);
}

// Only these four: the streak, the next piece and the record carry over from
// one game to the next within a run.
void resetGameCounters() {
    gameState.score = 0;
    gameState.rowsCleared = 0;
    gameState.bonusRows = 0;
    gameState.recordState = RECORD_UNBEATEN;
}

// The picture just loaded already shows the empty well, and the invalid
// ShadowBoard makes the first turn draw every cell, so nothing is redrawn.
void newGameScreen() {
    presentPalette();
    loadBackgroundPicture(gameState.level);
    updatePanel();
    captureWellBackground();
    invalidateShadow();
    resetBoard();
    fadeIn();
    flushKeys();
}

} // namespace

void initialiseGlobals() {
    // Unseeded, so the first piece of every run is the square.
    gameState.nextType = static_cast<uint16_t>(randomPieceType());
}

bool startUp() {
    setGraphicsMode();
    loadSettings();
    std::memcpy(gameState.optionsAtLoad, &optionFlags, sizeof gameState.optionsAtLoad);
    loadRecord();
    presentPalette();
    gameState.startLevel = gameState.level;
    gameState.levelAtLoad = gameState.level;
    resetBoard();
    // The palette is still black: this fade only takes its time.
    fadeIn();
    if (menuEndedWithEsc(titleMenu()))
        return false;
    gameState.startLevel = gameState.level;
    clearPalette();
    presentPalette();
    loadBackgroundPicture(gameState.level);
    updatePanel();
    captureWellBackground();
    invalidateShadow();
    redrawWell();
    fadeIn();
    seedRandom(static_cast<uint16_t>(timeOfDay() % 65536));
    flushKeys();
    return true;
}

bool handleTurnResult(TurnResult result) {
    switch (result) {
    case TURN_CONTINUE:
        flushKeys();
        return true;
    case TURN_QUIT:
        flushKeys();
        return false;
    case TURN_RESTART:
        resetGameCounters();
        fadeOut();
        gameState.level = gameState.startLevel;
        clearPalette();
        newGameScreen();
        return true;
    default: // TURN_TO_MENU
        resetGameCounters();
        fadeOut();
        gameState.level = gameState.startLevel;
        if (menuEndedWithEsc(titleMenu()))
            return false;
        gameState.startLevel = gameState.level;
        clearPalette();
        newGameScreen();
        return true;
    }
}

// A settings file that cannot be written must not cost the record as well:
// both saves are tried before the fatal exit.
void shutDown() {
    setTextMode();
    gameState.level = gameState.startLevel;
    bool optionsChanged =
        std::memcmp(&optionFlags, gameState.optionsAtLoad, sizeof gameState.optionsAtLoad) != 0;
    bool stored = true;
    if (optionsChanged || gameState.startLevel != gameState.levelAtLoad)
        stored = saveSettings();
    if (gameState.recordChanged)
        stored = saveRecord() && stored;
    if (!stored)
        fatalExit();
}

void runGame() {
    if (startUp()) {
        while (handleTurnResult(pieceTurn())) {
        }
    }
    shutDown();
    exitProgram(0);
}
