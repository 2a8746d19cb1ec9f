// The game's counters and options: plain global values that live for the
// whole run. Their widths are those the rules are written for; the arithmetic
// on them wraps as those widths do.
#pragma once

#include <cstdint>

// The record in this game: beaten and just beaten lasts only until the
// initials entry it starts, within the same panel update.
enum class RecordState : uint16_t {
    Unbeaten = 0,
    InitialsTaken = 1,
    JustBeaten = 2,
};

// Each option is on unless its flag says off; the settings file keeps them as
// bytes, 0 for on.
struct OptionFlags {
    bool smoothOff = false;
    bool quickFadeOff = false;
    bool quickEraseOff = false;
    bool operator==(const OptionFlags&) const = default;
};

// The record holder is named by three letters.
constexpr int INITIALS = 3;

struct GameState {
    int32_t score = 0;
    int32_t recordScore = 0;
    uint8_t recordInitials[INITIALS] = {'T', 'O', 'P'}; // until a record file says otherwise
    RecordState recordState = RecordState::Unbeaten;
    bool recordChanged = false;
    int16_t level = 0;
    int16_t startLevel = 0;
    int16_t levelAtLoad = 0;
    OptionFlags optionsAtLoad;
    int16_t rowsCleared = 0;
    int16_t bonusRows = 0;
    bool backToBack = false; // the last clearing piece earned a bonus
    uint16_t nextType = 0;
};

extern GameState gameState;
extern OptionFlags optionFlags;
