#include "rules/level_screen.h"

#include "display/fatal_exit.h"
#include "display/level_screen.h"
#include "files/background_picture.h"
#include "files/settings.h"
#include "rules/score_panel.h"
#include "state/game_state.h"

namespace {

// Level 9 and every level above it show the last picture.
constexpr int LAST_PICTURE = 9;

} // namespace

void drawLevelScreen() {
    blackOutDisplay();
    if (!loadBackgroundPicture(gameState.level < LAST_PICTURE ? gameState.level : LAST_PICTURE)) {
        // The fatal exit skips the shutdown, whose saves must not be lost.
        saveChangedFiles();
        fatalExit();
    }
    updatePanelAndTakeInitials();
    drawWellAndMarks();
}
