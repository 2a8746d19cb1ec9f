// Paints the GameOverCaption: the words Game and Over in large dark italic
// letters in one frame, white and light at the top and left, red and shadow
// at the right and bottom.
#pragma once

#include <cstdint>

void paintGameOverCaption(uint8_t* caption);
