/*
 * Zeroes the shared Palette before the load, then rebuilds the well over the picture.
 */
#include "display/level_screen.h"

#include "display/palette.h"
#include "display/well.h"
#include "state/board.h"
#include "state/game_state.h"

#include <cstring>

void blackOutDisplay() {
    std::memset(Palette, 0, sizeof Palette);
    presentPalette();
}

void drawWellAndMarks() {
    captureWellBackground();
    // Without this, redrawWell would skip cells matching the shadow.
    invalidateShadow();
    redrawWell();
    for (int slot = 0; slot < gameState.bonusRows && slot < MARK_SLOTS; slot++)
        drawBonusMarker(slot);
}
