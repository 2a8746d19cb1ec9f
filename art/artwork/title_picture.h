// Paints the title screen and its palette: the KAPLIX logo over a blue glow
// made only of the cycling entries, and the menu buttons along the bottom.
#pragma once

#include <cstdint>

void paintTitlePicture(uint8_t* pixels, uint8_t* palette);
