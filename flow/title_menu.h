// The title screen, where the start level and the three options are chosen.
// It leaves the choices in level and the OptionFlags; the result is 13 when
// Enter ended it and above 255 when Esc did.
#pragma once

#include <cstdint>

constexpr uint16_t MENU_ENTER = 13;

// The glow of the title cycles through these palette entries, one step a
// pass: entry k takes the colour of entry k - 1, the first that of the last.
constexpr int MENU_CYCLE_FIRST = 32;
constexpr int MENU_CYCLE_ENTRIES = 96;

uint16_t titleMenu();
