// The title picture is painted in layers, each over the last: the rings of
// the glow over the whole screen, then the logo with its shadow, then the
// controls. Only the glow uses the cycling entries, so the menu's palette
// rotation moves the rings and nothing else.

#include "art/artwork/title_picture.h"

#include "art/artwork/title_canvas.h"
#include "art/artwork/title_controls.h"
#include "art/artwork/title_logo.h"

#include "machine/text_font.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The title keeps the sixteen colours of the PC text screen at entries 0 to
// 15, which the menu and the game's other pictures expect there: 12 lights an
// indicator, 0 puts it out, 15 is what XOR 15 makes of black lettering.

// Nearly even steps from light to dark: XOR 15 takes grey 16 + k to 31 - k,
// and even steps make that the mirror image of its brightness, so a marked
// button looks like the same button pressed in.
constexpr int GREY_RAMP_LENGTH = 16;
constexpr int GREY_TOP_LEVEL = 59;
constexpr int GREY_BOTTOM_LEVEL = 8;

// The rings spread from behind the middle of the logo; they are wider than
// tall to follow its shape. The first ring closes at RING_PERIOD from the
// centre, having run through the whole cycle once.
constexpr double GLOW_CENTRE_X = 160;
constexpr double GLOW_CENTRE_Y = 84;
constexpr double GLOW_SQUASH = 1.45;
constexpr double RING_PERIOD = 72;
// The cycle index grows a little faster than the distance, so that the rings
// narrow and slow down as they spread, like a ripple running out.
constexpr double RING_SPREADING = 1.15;

uint8_t toLevel(double share) {
    return static_cast<uint8_t>(std::lround(DAC_MAX * std::clamp(share, 0.0, 1.0)));
}

// One half of the cycle, from dark blue at step 0 to white at the last step;
// the other half mirrors it so the rotation has no seam. Red and green come
// in late, so most of each period stays blue and the crest is a bright band.
void paintCycleRamp(uint8_t* palette) {
    const int half = TITLE_CYCLE_ENTRIES / 2;
    for (int step = 0; step < half; step++) {
        double t = static_cast<double>(step) / (half - 1);
        uint8_t colour[3] = {toLevel(std::pow(t, 2.2)), toLevel(0.03 + 0.97 * std::pow(t, 1.4)),
                             toLevel(0.16 + 0.84 * std::pow(t, 0.8))};
        for (int entry :
             {TITLE_CYCLE_FIRST + step, TITLE_CYCLE_FIRST + TITLE_CYCLE_ENTRIES - 1 - step})
            std::copy(colour, colour + 3, palette + 3 * entry);
    }
}

void paintPalette(uint8_t* palette) {
    std::fill(palette, palette + PALETTE_BYTES, 0);
    for (int entry = 0; entry < static_cast<int>(TEXT_COLOURS); entry++)
        std::copy(TEXT_PALETTE[entry], TEXT_PALETTE[entry] + 3, palette + 3 * entry);
    for (int k = 0; k < GREY_RAMP_LENGTH; k++) {
        int drop = (GREY_TOP_LEVEL - GREY_BOTTOM_LEVEL) * k;
        auto level = static_cast<uint8_t>(GREY_TOP_LEVEL - (drop + 7) / (GREY_RAMP_LENGTH - 1));
        std::fill(palette + 3 * (TITLE_GREY_LIGHTEST + k),
                  palette + 3 * (TITLE_GREY_LIGHTEST + k) + 3, level);
    }
    paintCycleRamp(palette);
}

// The cycle index grows with the distance from the centre, so that the
// rotation, which hands each colour to the next higher entry, carries the
// rings outwards.
void paintGlow(uint8_t* pixels) {
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            double dx = x + 0.5 - GLOW_CENTRE_X, dy = (y + 0.5 - GLOW_CENTRE_Y) * GLOW_SQUASH;
            double distance = std::sqrt(dx * dx + dy * dy);
            double phase = TITLE_CYCLE_ENTRIES * std::pow(distance / RING_PERIOD, RING_SPREADING);
            int step = static_cast<int>(std::floor(phase + ditherThreshold(x, y)));
            pixels[SCREEN_WIDTH * y + x] =
                static_cast<uint8_t>(TITLE_CYCLE_FIRST + step % TITLE_CYCLE_ENTRIES);
        }
}

} // namespace

uint8_t ditheredGrey(double grey, int x, int y) {
    int level = static_cast<int>(std::floor(grey + ditherThreshold(x, y)));
    return static_cast<uint8_t>(TITLE_GREY_LIGHTEST + std::clamp(level, 0, TITLE_GREY_LEVELS - 1));
}

void paintTitlePicture(uint8_t* pixels, uint8_t* palette) {
    paintPalette(palette);
    paintGlow(pixels);
    paintTitleLogo(pixels);
    paintTitleControls(pixels);
}
