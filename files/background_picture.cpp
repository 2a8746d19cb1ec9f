#include "files/background_picture.h"

#include "display/palette.h"
#include "machine/machine.h"

#include <cstring>

namespace {

constexpr uint8_t BACKDROP_INDEX = 2;
constexpr uint8_t WELL_GROUND_INDEX = 3;
constexpr uint8_t FRAME_INDEX = 23;
constexpr uint8_t PANEL_GROUND_INDEX = 20;

void setColour(int index, int red, int green, int blue) {
    Palette[3 * index] = static_cast<uint8_t>(red);
    Palette[3 * index + 1] = static_cast<uint8_t>(green);
    Palette[3 * index + 2] = static_cast<uint8_t>(blue);
}

void fillRect(int x0, int y0, int x1, int y1, uint8_t index) {
    for (int y = y0; y <= y1; y++)
        std::memset(FrameBuffer + SCREEN_WIDTH * y + x0, index, x1 - x0 + 1);
}

} // namespace

// TEMPORARY: a plain screen drawn by code, the same at every level, until the picture files arrive.
void loadBackgroundPicture(int16_t) {
    static const int BLOCK_HUES[7][3] = {{10, 50, 60}, {60, 14, 12}, {62, 36, 8}, {44, 16, 58},
                                         {14, 24, 62}, {62, 56, 10}, {16, 56, 20}};
    setColour(1, 4, 4, 6);
    setColour(BACKDROP_INDEX, 8, 12, 26);
    setColour(WELL_GROUND_INDEX, 3, 3, 7);
    setColour(12, 52, 12, 10);
    setColour(14, 60, 56, 16);
    setColour(15, 63, 63, 63);
    setColour(17, 6, 6, 10);
    setColour(19, 30, 30, 36);
    setColour(PANEL_GROUND_INDEX, 10, 11, 18);
    setColour(FRAME_INDEX, 40, 42, 50);
    for (int c = 0; c < 7; c++)
        for (int k = 0; k < 8; k++)
            setColour(32 + 8 * c + k, BLOCK_HUES[c][0] * (k + 3) / 10,
                      BLOCK_HUES[c][1] * (k + 3) / 10, BLOCK_HUES[c][2] * (k + 3) / 10);
    std::memset(FrameBuffer, BACKDROP_INDEX, FRAME_BUFFER_SIZE);
    fillRect(106, 5, 213, 192, FRAME_INDEX);
    fillRect(104, 9, 105, 188, PANEL_GROUND_INDEX);
    fillRect(214, 9, 215, 188, PANEL_GROUND_INDEX);
    fillRect(110, 9, 209, 188, WELL_GROUND_INDEX);
    fillRect(17, 11, 98, 105, PANEL_GROUND_INDEX);
}
