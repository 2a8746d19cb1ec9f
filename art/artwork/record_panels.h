// Paints the two record panels as one picture: "New High Score!" between two
// block-bar ornaments above, the sunken initials box and "Your Initials?" in
// a broad studded frame below.
#pragma once

#include <cstdint>

void paintRecordPanels(uint8_t* panels);
