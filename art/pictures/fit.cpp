// The photo takes the place of a theme's backdrop: it is shaded by the frames
// and reduced exactly as the built-in pictures are, into the same structure.

#include "tools/picture_fit.h"

#include "art/pictures/screen.h"
#include "files/picture_file.h"

#include <cstring>

namespace {

// A neutral steel, so that the frames suit a photo of any colour.
constexpr ThemeColours FIT_COLOURS = {0x8890a0, 0x06080c, 0xcdd2dc, 0x1c2230};
constexpr double FULL_COMPONENT = 255;

static_assert(PICTURE_HEADER_SIZE + sizeof(Picture) == PICTURE_FILE_SIZE);

} // namespace

std::vector<uint8_t> fitPicture(const std::vector<uint8_t>& rgb) {
    // Too large for the stack.
    static Canvas canvas;
    static Structure structure;
    static Picture picture;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            const uint8_t* c = &rgb[3 * (SCREEN_WIDTH * y + x)];
            canvas.pixels[y][x] = {c[0] / FULL_COMPONENT, c[1] / FULL_COMPONENT,
                                   c[2] / FULL_COMPONENT};
        }
    drawStructure(structure);
    castShadows(canvas, structure);
    setFixedPalette(picture, FIT_COLOURS);
    reduceBackdrop(picture, canvas, structure);
    std::vector<uint8_t> file(PICTURE_FILE_SIZE);
    writePictureHeader(file.data(), PICTURE_UNNUMBERED);
    std::memcpy(file.data() + PICTURE_HEADER_SIZE, picture.pixels, sizeof picture.pixels);
    std::memcpy(file.data() + PICTURE_PALETTE_AT, picture.palette, sizeof picture.palette);
    return file;
}
