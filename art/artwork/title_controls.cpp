// The menu controls along the bottom of the title: the level label and its
// ten digit buttons, and the three option labels each beside its indicator.
// They keep to black and the light greys, so that the menu's XOR 15 turns a
// level button into its pressed look.

#include "art/artwork/title_controls.h"

#include "art/artwork/title_canvas.h"
#include "art/box.h"
#include "machine/text_font.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr Box LEVEL_ROW = boxOf(LEVEL_BUTTON_ROW);
constexpr Box LEVEL_LABEL = {LEVEL_LABEL_X, LEVEL_ROW.top, LEVEL_ROW.left - 1, LEVEL_ROW.bottom};

struct Option {
    const char* words;
    int underlined; // the character whose key switches the option
    int left;
};

constexpr Option OPTIONS[] = {{"Quick Fade", 6, QUICK_FADE_LABEL_X},
                              {"Smooth", 0, SMOOTH_LABEL_X},
                              {"Quick Erase", 6, QUICK_ERASE_LABEL_X}};
constexpr Box OPTION_ROW = {OPTIONS[0].left, OPTION_ROW_Y,
                            OPTIONS[2].left + OPTION_BUTTON_WIDTH - 1,
                            OPTION_ROW_Y + OPTION_ROW_HEIGHT - 1};
// The lamp's socket rims the square the menu paints with one black ring.
constexpr int SOCKET_RIM = 2;

// Each character of the text font fills columns 1 to 5 and rows 0 to 6 of
// its cell; the lettering is set with the gap of the font itself.
constexpr int CHARACTER_ADVANCE = 6;
constexpr int CHARACTER_INK_LEFT = 1;
constexpr int LETTERING_TOP = 4;
constexpr int UNDERLINE_ROW = 8;

// The digits of the level buttons, bolder and taller than the text font so
// that they read well on a small square. '#' is ink.
constexpr int DIGIT_WIDTH = 6;
constexpr int DIGIT_HEIGHT = 9;
// clang-format off
constexpr const char* DIGITS[LEVEL_BUTTONS][DIGIT_HEIGHT] = {
    {".####.", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."},
    {"..##..", ".###..", "####..", "..##..", "..##..", "..##..", "..##..", "..##..", "######"},
    {".####.", "##..##", "....##", "....##", "...##.", "..##..", ".##...", "##....", "######"},
    {".####.", "##..##", "....##", "....##", "..###.", "....##", "....##", "##..##", ".####."},
    {"...##.", "..###.", ".####.", "##.##.", "##.##.", "######", "...##.", "...##.", "...##."},
    {"######", "##....", "##....", "#####.", "....##", "....##", "....##", "##..##", ".####."},
    {"..###.", ".##...", "##....", "#####.", "##..##", "##..##", "##..##", "##..##", ".####."},
    {"######", "....##", "....##", "...##.", "...##.", "..##..", "..##..", "..##..", "..##.."},
    {".####.", "##..##", "##..##", "##..##", ".####.", "##..##", "##..##", "##..##", ".####."},
    {".####.", "##..##", "##..##", "##..##", ".#####", "....##", "....##", "...##.", ".###.."},
};
// clang-format on
constexpr int DIGIT_LEFT = 5;
constexpr int DIGIT_TOP = 3;

constexpr uint8_t EDGE_LIGHT = TITLE_GREY_LIGHTEST;
constexpr uint8_t EDGE_LIGHT_INNER = TITLE_GREY_LIGHTEST + 2;
constexpr uint8_t EDGE_DARK_INNER = TITLE_GREY_LIGHTEST + 7;
constexpr uint8_t EDGE_DARK = TITLE_GREY_DARKEST_USED;
constexpr uint8_t EDGE_CORNER = TITLE_GREY_LIGHTEST + 5;
constexpr double FACE_TOP_GREY = 2.6;
constexpr double FACE_DARKENING = 1.8;

void put(uint8_t* pixels, int x, int y, uint8_t index) {
    pixels[SCREEN_WIDTH * y + x] = index;
}

// Two rings of bevel, light to the upper left, dark to the lower right, round
// a brushed face that darkens a little towards the bottom.
void paintPlate(uint8_t* pixels, const Box& box) {
    for (int y = box.top; y <= box.bottom; y++)
        for (int x = box.left; x <= box.right; x++) {
            int fromTop = y - box.top, fromLeft = x - box.left;
            int fromBottom = box.bottom - y, fromRight = box.right - x;
            int ring = std::min(std::min(fromTop, fromLeft), std::min(fromBottom, fromRight));
            bool lit = std::min(fromTop, fromLeft) < std::min(fromBottom, fromRight);
            uint8_t index;
            if (ring == 0 &&
                ((fromTop == 0 && fromRight == 0) || (fromBottom == 0 && fromLeft == 0)))
                index = EDGE_CORNER;
            else if (ring == 0)
                index = lit ? EDGE_LIGHT : EDGE_DARK;
            else if (ring == 1)
                index = lit ? EDGE_LIGHT_INNER : EDGE_DARK_INNER;
            else
                index = ditheredGrey(FACE_TOP_GREY + FACE_DARKENING * (fromTop - 2) /
                                                         (box.bottom - box.top - 4),
                                     x, y);
            put(pixels, x, y, index);
        }
}

// Black ink with a light pixel below and right of each, so that the lettering
// looks pressed into the metal; inverted, the light turns into a shadow under
// the white digit.
void engrave(uint8_t* pixels, int x, int y) {
    put(pixels, x, y, TITLE_BLACK);
    uint8_t& below = pixels[SCREEN_WIDTH * (y + 1) + x + 1];
    if (below != TITLE_BLACK)
        below = EDGE_LIGHT;
}

void paintLettering(uint8_t* pixels, const char* text, int left, int top) {
    for (int i = 0; text[i] != 0; i++) {
        const uint8_t* rows = textGlyph(static_cast<unsigned char>(text[i]));
        for (int row = 0; row < TEXT_GLYPH_HEIGHT; row++)
            for (int column = 0; column < TEXT_GLYPH_WIDTH; column++)
                if (rows[row] & (0x80u >> column))
                    engrave(pixels, left + CHARACTER_ADVANCE * i + column, top + row);
    }
}

int letteringWidth(const char* text) {
    return CHARACTER_ADVANCE * static_cast<int>(std::strlen(text)) - 1;
}

void paintLabel(uint8_t* pixels, const Box& box, const char* text, int underlined) {
    paintPlate(pixels, box);
    int left = box.left + (box.width() - letteringWidth(text)) / 2 - CHARACTER_INK_LEFT;
    int top = box.top + LETTERING_TOP;
    paintLettering(pixels, text, left, top);
    if (underlined < 0)
        return;
    int inkLeft = left + CHARACTER_ADVANCE * underlined + CHARACTER_INK_LEFT;
    for (int x = inkLeft; x < inkLeft + CHARACTER_ADVANCE - 1; x++)
        engrave(pixels, x, top + UNDERLINE_ROW);
}

// The lamp sits in a sunken socket: dark above and left, light below and
// right, one ring wider than the square the menu paints.
void paintIndicator(uint8_t* pixels, int labelLeft) {
    int left = labelLeft + OPTION_LABEL_WIDTH;
    paintPlate(pixels, {left, OPTION_ROW.top, left + OPTION_ROW_HEIGHT - 1, OPTION_ROW.bottom});
    Box lamp = {indicatorX(labelLeft), INDICATOR_Y, indicatorX(labelLeft) + INDICATOR_SIZE - 1,
                INDICATOR_Y + INDICATOR_SIZE - 1};
    Box socket = outset(lamp, SOCKET_RIM);
    for (int y = socket.top; y <= socket.bottom; y++)
        for (int x = socket.left; x <= socket.right; x++) {
            bool rim =
                y == socket.top || x == socket.left || y == socket.bottom || x == socket.right;
            bool shaded = y == socket.top || x == socket.left;
            put(pixels, x, y, !rim ? TITLE_BLACK : shaded ? EDGE_DARK : EDGE_LIGHT);
        }
}

void paintLevelButton(uint8_t* pixels, int digit) {
    int left = levelButtonX(digit);
    paintPlate(pixels, {left, LEVEL_ROW.top, left + LEVEL_BUTTON_SIZE - 1, LEVEL_ROW.bottom});
    for (int row = 0; row < DIGIT_HEIGHT; row++)
        for (int column = 0; column < DIGIT_WIDTH; column++)
            if (DIGITS[digit][row][column] == '#')
                engrave(pixels, left + DIGIT_LEFT + column, LEVEL_ROW.top + DIGIT_TOP + row);
}

bool inControls(int x, int y) {
    constexpr Box LEVEL_CONTROLS = {LEVEL_LABEL.left, LEVEL_ROW.top, LEVEL_ROW.right,
                                    LEVEL_ROW.bottom};
    return LEVEL_CONTROLS.contains(x, y) || OPTION_ROW.contains(x, y);
}

// A black line round the whole group sets the grey metal off from the rings,
// which are at their brightest as often as at their darkest.
void outlineControls(uint8_t* pixels) {
    for (int y = LEVEL_ROW.top - 1; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            bool touches = false;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    touches = touches || inControls(x + dx, y + dy);
            if (touches && !inControls(x, y))
                put(pixels, x, y, TITLE_BLACK);
        }
}

} // namespace

void paintTitleControls(uint8_t* pixels) {
    paintLabel(pixels, LEVEL_LABEL, "Select Level", -1);
    for (int digit = 0; digit < LEVEL_BUTTONS; digit++)
        paintLevelButton(pixels, digit);
    for (const Option& option : OPTIONS) {
        paintLabel(
            pixels,
            {option.left, OPTION_ROW.top, option.left + OPTION_LABEL_WIDTH - 1, OPTION_ROW.bottom},
            option.words, option.underlined);
        paintIndicator(pixels, option.left);
    }
    outlineControls(pixels);
}
