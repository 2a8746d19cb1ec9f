#include "flow/piece_turn.h"

#include "display/game_over.h"
#include "display/palette.h"
#include "display/well.h"
#include "flow/game_watch.h"
#include "flow/random.h"
#include "machine/machine.h"
#include "rules/bonus_rows.h"
#include "rules/line_clear.h"
#include "rules/pieces.h"
#include "state/board.h"
#include "state/game_state.h"

namespace {

// The points of a piece: LANDING_POINTS_PER_LEVEL for each level from 1, less
// a point for each row down the well; dropped, it earns DROP_POINTS more.
constexpr int LANDING_POINTS_PER_LEVEL = 5;
constexpr int DROP_POINTS = 20;
// A dropped piece resting above this row has topped out.
constexpr int FIRST_SAFE_ROW = 2;

// Landing and drop points are worked out in 16 bits, as the counters are, and
// sign-extended into the score: a low landing at a low level costs points.
void addPoints(int points) {
    gameState.score += static_cast<int16_t>(points);
}

// A piece thrown away by Enter or by a rescue earns nothing: its cells leave
// the Board and the stored rows are spent.
TurnResult throwAwayAndSpend(const Piece& piece) {
    erase(piece, shapeOf(piece.type, piece.rotation));
    spendBonusRows();
    return TurnResult::Continue;
}

TurnResult topOut(const Piece& piece) {
    if (gameState.bonusRows > 0)
        return throwAwayAndSpend(piece);
    tellGameWatcher(GameEvent::Over);
    showGameOver();
    return readKey().scan == SCAN_ESC ? TurnResult::ToMenu : TurnResult::Restart;
}

// Nothing is drawn on the way down: the piece jumps to its resting place in
// one redraw. A dropped piece tops out resting in row 0 or 1.
TurnResult hardDrop(Piece& piece) {
    copyBoardToShadow();
    addPoints(LANDING_POINTS_PER_LEVEL * (gameState.level + 1) + DROP_POINTS - piece.row);
    int row = piece.row;
    while (row < BOARD_ROWS && moveTo(piece, piece.column, row, piece.rotation))
        row++;
    moveTo(piece, piece.column, row - 1, piece.rotation);
    redrawWell();
    copyBoardToShadow();
    clearFullRows();
    return piece.row >= FIRST_SAFE_ROW ? TurnResult::Continue : topOut(piece);
}

// A piece that falls into place tops out only when it never left row 0.
TurnResult land(const Piece& piece) {
    copyBoardToShadow();
    clearFullRows();
    addPoints(LANDING_POINTS_PER_LEVEL * (gameState.level + 1) - (piece.row + 1));
    return piece.row + 1 >= FIRST_SAFE_ROW ? TurnResult::Continue : topOut(piece);
}

void tryMove(Piece& piece, int column, int rotation) {
    copyBoardToShadow();
    if (moveTo(piece, column, piece.row, rotation))
        redrawWell();
}

} // namespace

TurnResult pieceTurn() {
    Piece piece;
    initialisePiece(piece, gameState.nextType);
    gameState.nextType = static_cast<uint16_t>(randomPieceType());
    tellGameWatcher(GameEvent::PieceDealt);
    redrawWell();
    uint32_t fallStart = ticksSinceStart();

    // No waiting anywhere: each pass polls the keyboard once and the clock
    // once, so the fall interval depends on the tick clock alone.
    for (;;) {
        if (keyPending()) {
            switch (readKey().scan) {
            case SCAN_ESC:
                fadeOut();
                return TurnResult::ToMenu;
            case SCAN_Q:
                fadeOut();
                return TurnResult::Quit;
            case SCAN_R:
                fadeOut();
                return TurnResult::Restart;
            case SCAN_ENTER:
                if (gameState.bonusRows > 0)
                    return throwAwayAndSpend(piece);
                break;
            case SCAN_SPACE:
            case SCAN_DOWN:
                return hardDrop(piece);
            case SCAN_UP:
                raiseLevel();
                break;
            case SCAN_LEFT:
                tryMove(piece, piece.column - 1, piece.rotation);
                break;
            case SCAN_RIGHT:
                tryMove(piece, piece.column + 1, piece.rotation);
                break;
            case SCAN_KEYPAD_5:
                tryMove(piece, piece.column, (piece.rotation + 1) % ROTATIONS);
                break;
            default:
                break;
            }
        }
        int32_t elapsed = static_cast<int32_t>(ticksSinceStart() - fallStart);
        if (!(FALL_BASE - gameState.level < elapsed))
            continue;
        copyBoardToShadow();
        if (!moveTo(piece, piece.column, piece.row + 1, piece.rotation))
            return land(piece);
        redrawWell();
        fallStart = ticksSinceStart();
    }
}
