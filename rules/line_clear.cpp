#include "rules/line_clear.h"

#include "display/row_clear.h"
#include "display/well.h"
#include "rules/bonus_rows.h"
#include "rules/score_panel.h"
#include "state/board.h"
#include "state/game_state.h"

namespace {

constexpr int ROWS_PER_BONUS = 4;
// Each cleared row scores ROW_POINTS_PER_LEVEL for each level and
// ROW_POINTS on top.
constexpr int ROW_POINTS_PER_LEVEL = 5;
constexpr int ROW_POINTS = 24;
// The next level comes when more than ROWS_PER_LEVEL rows for each level
// above the current one are cleared and the score passes SCORE_PER_LEVEL
// for each.
constexpr int ROWS_PER_LEVEL = 16;
constexpr int SCORE_PER_LEVEL = 2000;

bool rowIsFull(int row) {
    for (int column = WELL_FIRST_COLUMN; column <= WELL_LAST_COLUMN; column++)
        if (board[cellIndex(column, row)] == CELL_EMPTY)
            return false;
    return true;
}

void removeRow(int row) {
    for (int i = row; i > WELL_FIRST_ROW; i--)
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
            gameState.score += ROW_POINTS_PER_LEVEL * gameState.level + ROW_POINTS;
            updatePanelAndTakeInitials();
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
    if (ROWS_PER_LEVEL * nextLevel < gameState.rowsCleared &&
        gameState.score > SCORE_PER_LEVEL * nextLevel)
        raiseLevel();
    updatePanelAndTakeInitials();
}
