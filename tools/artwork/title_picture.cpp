/*
 * Paints the title one plain blue.
 */
#include "tools/artwork/title_picture.h"

#include "files/artwork.h"

#include <cstring>

void paintTitlePicture(uint8_t* pixels, uint8_t* palette) {
    std::memset(pixels, 1, TITLE_PIXELS);
    std::memset(palette, 0, 768);
    // Entry 1's blue: 1 * 3 + 2.
    palette[5] = 40;
}
