// The title screen, where the start level and the three options are chosen.
// It leaves the choices in level and the OptionFlags; the result is 13 when
// Enter ended it and above 255 when Esc did.
#pragma once

#include <cstdint>

constexpr uint16_t MENU_ENTER = 13;

uint16_t titleMenu();
