#include "rules/bonus_rows.h"

#include "display/palette.h"
#include "display/well.h"
#include "machine/machine.h"
#include "rules/level_screen.h"
#include "rules/score_panel.h"
#include "state/board.h"
#include "state/game_state.h"

#include <cstring>

namespace {

// Each stored row scores BONUS_POINTS_PER_LEVEL for each level from 1.
constexpr int BONUS_POINTS_PER_LEVEL = 50;

// One stored row: its mark is drawn while there is a slot for it.
void award() {
    if (gameState.bonusRows < BONUS_ROWS_MAX)
        drawBonusMarker(gameState.bonusRows);
    gameState.score += BONUS_POINTS_PER_LEVEL * (gameState.level + 1);
    gameState.bonusRows++;
}

// Exactly one row goes however far past the limit the awards went; it
// flashes while the screen still shows the well as it was.
void deleteBottomRow() {
    for (int row = WELL_LAST_ROW; row > WELL_FIRST_ROW; row--)
        copyWellRow(row - 1, row);
    emptyWellRow(WELL_FIRST_ROW);
    invalidateShadow();
    flashBand(rowBandOffset(WELL_LAST_ROW), WELL_BAND_END);
    invalidateShadow();
    redrawWell();
    updatePanelAndTakeInitials();
    gameState.bonusRows = BONUS_ROWS_MAX;
}

} // namespace

// The marks are drawn while the screen is white, and come into view as the
// colours return.
void awardBonus() {
    uint8_t saved[PALETTE_BYTES];
    fadeToWhite(saved);
    award();
    if (gameState.backToBack)
        award();
    fadeFromWhite(saved);
    if (gameState.bonusRows > BONUS_ROWS_MAX)
        deleteBottomRow();
    updatePanelAndTakeInitials();
}

// No points and no rows counted: whatever stood in the bottom rows is lost.
void spendBonusRows() {
    int spent = gameState.bonusRows;
    for (int row = WELL_LAST_ROW; row > WELL_LAST_ROW - spent; row--)
        emptyWellRow(row);
    for (int row = WELL_LAST_ROW - spent; row >= WELL_FIRST_ROW; row--)
        copyWellRow(row, row + spent);
    invalidateShadow();
    for (int row = WELL_FIRST_ROW; row <= spent; row++)
        emptyWellRow(row);
    flashBand(rowBandOffset(WELL_LAST_ROW + 1 - spent), WELL_BAND_END);
    invalidateShadow();
    redrawWell();
    updatePanelAndTakeInitials();
    gameState.bonusRows = 0;
    clearBonusMarkers();
}

void raiseLevel() {
    gameState.level++;
    fadeOut();
    drawLevelScreen();
    flushKeys();
    fadeIn();
}
