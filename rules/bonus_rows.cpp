#include "rules/bonus_rows.h"

#include "display/palette.h"
#include "display/well.h"
#include "files/background_picture.h"
#include "machine/machine.h"
#include "rules/board.h"
#include "rules/game_state.h"
#include "rules/score_panel.h"

#include <cstring>

// TEMPORARY: points, rows and pictures as they will be, without the white flash, the band flash or
// the wall marks.
void awardBonus() {
    int awards = gameState.backToBack != 0 ? 2 : 1;
    for (int i = 0; i < awards; i++) {
        gameState.score += 50 * gameState.level + 50;
        gameState.bonusRows++;
    }
    if (gameState.bonusRows > BONUS_ROWS_MAX) {
        for (int row = WELL_LAST_ROW; row >= 2; row--)
            copyWellRow(row - 1, row);
        emptyWellRow(WELL_FIRST_ROW);
        invalidateShadow();
        redrawWell();
        updatePanel();
        gameState.bonusRows = BONUS_ROWS_MAX;
    }
    updatePanel();
}

void spendBonusRows() {
    int spent = gameState.bonusRows;
    for (int row = WELL_LAST_ROW; row > WELL_LAST_ROW - spent; row--)
        emptyWellRow(row);
    for (int row = WELL_LAST_ROW - spent; row >= WELL_FIRST_ROW; row--)
        copyWellRow(row, row + spent);
    for (int row = WELL_FIRST_ROW; row <= spent; row++)
        emptyWellRow(row);
    invalidateShadow();
    redrawWell();
    updatePanel();
    gameState.bonusRows = 0;
}

void raiseLevel() {
    gameState.level++;
    fadeOut();
    std::memset(Palette, 0, sizeof Palette);
    presentPalette();
    loadBackgroundPicture(gameState.level < 9 ? gameState.level : 9);
    updatePanel();
    captureWellBackground();
    invalidateShadow();
    redrawWell();
    flushKeys();
    fadeIn();
}
