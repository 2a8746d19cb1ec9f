// Paints the GlyphFont: digits, four signs and the capital letters, upright
// strokes two pixels wide, shaded by row with a drop shadow on the ground.
#pragma once

#include <cstdint>

void paintGlyphFont(uint8_t* font);
