// One piece's life: it spawns at the top, falls by the tick clock, is moved,
// turned and dropped by the player's keys and lands, or the player ends the
// turn. The result tells the main loop what comes next.
#pragma once

enum class TurnResult {
    ToMenu,
    Continue,
    Quit,
    Restart,
};

// A fall step is due when more than FALL_BASE - level ticks have passed.
constexpr double FALL_BASE = 10.2;

TurnResult pieceTurn();
