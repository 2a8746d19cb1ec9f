// Paints the KAPLIX logo across the middle of the title screen: large
// bevelled letters in polished grey with a black outline and a stippled
// shadow, over whatever the screen already holds.
#pragma once

#include <cstdint>

void paintTitleLogo(uint8_t* pixels);
