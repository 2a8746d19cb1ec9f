// Paints the menu controls along the bottom of the title screen, at the
// places where the menu marks the chosen level and lights the option lamps.
#pragma once

#include <cstdint>

void paintTitleControls(uint8_t* pixels);
