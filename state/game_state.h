// The game's counters and options: plain global values that live for the
// whole run. Their widths are those the rules are written for; the arithmetic
// on them wraps as those widths do.
#pragma once

#include <cstdint>

struct GameState {
    int32_t score = 0;
    int32_t recordScore = 0;
    uint8_t recordInitials[3] = {'T', 'O', 'P'}; // until a record file says otherwise
    uint16_t recordState = 0;
    uint8_t recordChanged = 0;
    int16_t level = 0;
    int16_t startLevel = 0;
    int16_t levelAtLoad = 0;
    uint8_t optionsAtLoad[3] = {};
    int16_t rowsCleared = 0;
    int16_t bonusRows = 0;
    uint16_t backToBack = 0;
    uint16_t nextType = 0;
};

// Each byte is 0 when its option is on and anything else when it is off.
struct OptionFlags {
    uint8_t smoothOff = 0;
    uint8_t quickFadeOff = 0;
    uint8_t quickEraseOff = 0;
};

extern GameState gameState;
extern OptionFlags optionFlags;
