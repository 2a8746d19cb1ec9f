// Paints the TileSheet: every block cell is a section of a shaded tube that
// runs towards the sides joining other cells of its piece.
#pragma once

#include <cstdint>

void paintTileSheet(uint8_t* sheet);
