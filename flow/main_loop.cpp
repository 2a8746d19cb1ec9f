#include "flow/main_loop.h"

#include "display/fatal_exit.h"
#include "display/palette.h"
#include "files/settings.h"
#include "flow/game_watch.h"
#include "flow/random.h"
#include "flow/title_menu.h"
#include "machine/machine.h"
#include "rules/level_screen.h"
#include "state/board.h"
#include "state/game_state.h"

namespace {

// Only these four: the streak, the next piece and the record carry over from
// one game to the next within a run.
void resetGameCounters() {
    gameState.score = 0;
    gameState.rowsCleared = 0;
    gameState.bonusRows = 0;
    gameState.recordState = RecordState::Unbeaten;
}

// A new game: the empty well on the level's screen, drawn behind a black
// display and faded in.
void startGame() {
    resetBoard();
    drawLevelScreen();
    fadeIn();
    flushKeys();
    awaitFromPlayer(Awaiting::Play);
    tellGameWatcher(GameEvent::Started);
}

// From the menu: Enter starts a game at the chosen level, Esc leaves the
// program and drops a level chosen just before it.
bool menuStartsGame() {
    if (titleMenu() == MenuResult::Esc)
        return false;
    gameState.startLevel = gameState.level;
    return true;
}

} // namespace

void initialiseGlobals() {
    // Unseeded, so the first piece of every run is the square.
    gameState.nextType = static_cast<uint16_t>(randomPieceType());
}

bool startUp() {
    setGraphicsMode();
    loadSettings();
    gameState.optionsAtLoad = optionFlags;
    loadRecord();
    presentPalette();
    gameState.startLevel = gameState.level;
    gameState.levelAtLoad = gameState.level;
    resetBoard();
    // The palette is still black: this fade only takes its time.
    fadeIn();
    if (!menuStartsGame())
        return false;
    drawLevelScreen();
    fadeIn();
    seedRandom(static_cast<uint16_t>(timeOfDay() % 65536));
    flushKeys();
    awaitFromPlayer(Awaiting::Play);
    tellGameWatcher(GameEvent::Started);
    return true;
}

bool handleTurnResult(TurnResult result) {
    switch (result) {
    case TurnResult::Continue:
        flushKeys();
        return true;
    case TurnResult::Quit:
        flushKeys();
        return false;
    case TurnResult::Restart:
        resetGameCounters();
        fadeOut();
        gameState.level = gameState.startLevel;
        startGame();
        return true;
    case TurnResult::ToMenu:
        resetGameCounters();
        fadeOut();
        gameState.level = gameState.startLevel;
        if (!menuStartsGame())
            return false;
        startGame();
        return true;
    }
    return false;
}

void shutDown() {
    setTextMode();
    if (!saveChangedFiles())
        fatalExit();
}

void quitGame() {
    if (fatalExitTaken)
        exitProgram(FATAL_EXIT_STATUS);
    shutDown();
    exitProgram(0);
}

void storeGame() {
    storeChangedFiles();
}

void runGame() {
    if (startUp()) {
        while (handleTurnResult(pieceTurn())) {
        }
    }
    shutDown();
    exitProgram(0);
}
