/*
 * Fills the caller's whole caption, one byte a pixel, with ground.
 */
#include "tools/artwork/game_over_caption.h"

#include "files/artwork.h"

#include <cstring>

void paintGameOverCaption(uint8_t* caption) {
    std::memset(caption, GLYPH_GROUND_INDEX, CAPTION_WIDTH * CAPTION_HEIGHT);
}
