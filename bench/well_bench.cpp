// The costs that pace the play loop: the incremental redraw after a move,
// the forced redraw of the whole well, and a move itself on the Board.

#include "display/well.h"
#include "rules/pieces.h"
#include "state/board.h"

#include <benchmark/benchmark.h>

namespace {

void emptyWellWithPiece(Piece& piece) {
    resetBoard();
    invalidateShadow();
    redrawWell();
    initialisePiece(piece, 1);
    copyBoardToShadow();
}

// A move touches at most eight cells; the comparison of all 200 is the rest.
void incrementalRedraw(benchmark::State& state) {
    Piece piece;
    emptyWellWithPiece(piece);
    int step = 1;
    for (auto _ : state) {
        copyBoardToShadow();
        if (!moveTo(piece, piece.column + step, 5, piece.rotation))
            step = -step;
        redrawWell();
    }
}
BENCHMARK(incrementalRedraw);

void forcedRedraw(benchmark::State& state) {
    Piece piece;
    emptyWellWithPiece(piece);
    for (auto _ : state) {
        invalidateShadow();
        redrawWell();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(forcedRedraw);

void hardDropSearch(benchmark::State& state) {
    Piece piece;
    for (auto _ : state) {
        resetBoard();
        initialisePiece(piece, 4);
        int row = 0;
        while (row < BOARD_ROWS && moveTo(piece, piece.column, row, piece.rotation))
            row++;
        benchmark::DoNotOptimize(row);
    }
}
BENCHMARK(hardDropSearch);

} // namespace
