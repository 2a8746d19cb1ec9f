#include "rules/line_clear.h"

#include "display/row_clear.h"
#include "display/well.h"
#include "rules/bonus_rows.h"
#include "rules/score_panel.h"
#include "state/board.h"
#include "state/game_state.h"

namespace {

constexpr int ROWS_PER_BONUS = 4;

bool rowIsFull(int row) {
    for (int column = WELL_FIRST_COLUMN; column <= WELL_LAST_COLUMN; column++)
        if (board[cellIndex(column, row)] == CELL_EMPTY)
            return false;
    return true;
}

void removeRow(int row) {
    for (int i = row; i >= 2; i--)
        copyWellRow(i - 1, i);
    emptyWellRow(WELL_FIRST_ROW);
}

} // namespace

void clearFullRows() {
    int passCounter = 0;
    for (int k = WELL_FIRST_ROW; k <= WELL_LAST_ROW; k++) {
        // A removed row is replaced by the one above it, so the same k is
        // examined again until it holds a row that is not full.
        while (rowIsFull(k)) {
            animateRowClear(static_cast<uint16_t>(rowBandOffset(k)),
                            static_cast<uint16_t>(backgroundBandOffset(k)));
            removeRow(k);
            // The screen still shows the old rows until the next redraw, so
            // a later full row is animated where the player sees it.
            invalidateShadow();
            gameState.score += 5 * gameState.level + 24;
            updatePanel();
            if (++passCounter >= ROWS_PER_BONUS) {
                passCounter = 0;
                redrawWell();
                // The bonus sees the streak as it stood before this one.
                awardBonus();
                gameState.backToBack = true;
            }
            gameState.rowsCleared++;
        }
    }
    if (passCounter != 0)
        gameState.backToBack = false;
    redrawWell();
    int nextLevel = gameState.level + 1;
    if (16 * nextLevel < gameState.rowsCleared && gameState.score > 2000 * nextLevel)
        raiseLevel();
    updatePanel();
}
