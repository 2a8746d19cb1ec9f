#include "rules/bonus_rows.h"

#include "display/palette.h"
#include "display/well.h"
#include "files/background_picture.h"
#include "machine/machine.h"
#include "rules/score_panel.h"
#include "state/board.h"
#include "state/game_state.h"

#include <cstring>

namespace {

// Level 9 and every level above it show the last picture.
constexpr int LAST_PICTURE = 9;

// One stored row: its mark is drawn while there is a slot for it.
void award() {
    if (gameState.bonusRows < BONUS_ROWS_MAX)
        drawBonusMarker(gameState.bonusRows);
    gameState.score += 50 * gameState.level + 50;
    gameState.bonusRows++;
}

// Exactly one row goes however far past the limit the awards went; it
// flashes while the screen still shows the well as it was.
void deleteBottomRow() {
    for (int row = WELL_LAST_ROW; row >= 2; row--)
        copyWellRow(row - 1, row);
    emptyWellRow(WELL_FIRST_ROW);
    invalidateShadow();
    flashBand(rowBandOffset(WELL_LAST_ROW), WELL_BAND_END);
    invalidateShadow();
    redrawWell();
    updatePanel();
    gameState.bonusRows = BONUS_ROWS_MAX;
}

} // namespace

// The marks are drawn while the screen is white, and come into view as the
// colours return.
void awardBonus() {
    uint8_t saved[PALETTE_SIZE];
    fadeToWhite(saved);
    award();
    if (gameState.backToBack)
        award();
    fadeFromWhite(saved);
    if (gameState.bonusRows > BONUS_ROWS_MAX)
        deleteBottomRow();
    updatePanel();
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
    updatePanel();
    gameState.bonusRows = 0;
    clearBonusMarkers();
}

// The new picture covers the walls, so the marks of the stored rows are drawn
// again on it.
void drawLevelScreen() {
    std::memset(Palette, 0, sizeof Palette);
    presentPalette();
    loadBackgroundPicture(gameState.level < LAST_PICTURE ? gameState.level : LAST_PICTURE);
    updatePanel();
    captureWellBackground();
    invalidateShadow();
    redrawWell();
    for (int slot = 0; slot < gameState.bonusRows && slot < MARK_SLOTS; slot++)
        drawBonusMarker(slot);
}

void raiseLevel() {
    gameState.level++;
    fadeOut();
    drawLevelScreen();
    flushKeys();
    fadeIn();
}
