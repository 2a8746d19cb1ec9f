// The score panel beside the well: the record and its holder, the score, the
// rows cleared and the level. Every change the panel must show ends with
// updatePanel, which also lets the record follow the score.
#pragma once

#include <cstdint>

constexpr uint16_t RECORD_UNBEATEN = 0;
constexpr uint16_t RECORD_INITIALS_TAKEN = 1;
constexpr uint16_t RECORD_JUST_BEATEN = 2;

void updatePanel();
