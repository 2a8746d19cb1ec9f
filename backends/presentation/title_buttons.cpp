/*
 * Maps a click to a key press by testing the title's areas from top to bottom: picture, level row,
 * then option row. Each hit is turned into a key name and looked up, so an unknown name gives no
 * press, just as a miss does.
 */
#include "backends/presentation/title_buttons.h"

#include "machine/key_names.h"
#include "state/screen_layout.h"

#include <string>

namespace {

struct OptionButton {
    int labelX;
    uint8_t key;
};
constexpr OptionButton OPTION_BUTTONS[] = {
    {QUICK_FADE_LABEL_X, QUICK_FADE_KEY},
    {SMOOTH_LABEL_X, SMOOTH_KEY},
    {QUICK_ERASE_LABEL_X, QUICK_ERASE_KEY},
};

bool inside(int x, int y, const ScreenRect& rect) {
    return x >= rect.x && x <= rect.right() && y >= rect.y && y <= rect.bottom();
}

std::optional<KeyPress> named(const std::string& name) {
    KeyPress press;
    if (!keyByName(name, press))
        return std::nullopt;
    return press;
}

} // namespace

std::optional<KeyPress> titleButtonPress(int x, int y) {
    // Must come first: a negative y would otherwise pass the picture test below and press Enter.
    if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT)
        return std::nullopt;
    // The logo is the biggest thing on the title: the newcomer's start button.
    if (y < LEVEL_BUTTON_ROW.y)
        return named("enter");
    // Integer division numbers the buttons from 0: an offset of LEVEL_BUTTON_SIZE - 1 is still
    // "0", LEVEL_BUTTON_SIZE is "1".
    if (inside(x, y, LEVEL_BUTTON_ROW))
        return named(std::to_string((x - LEVEL_BUTTON_ROW.x) / LEVEL_BUTTON_SIZE));
    for (const OptionButton& button : OPTION_BUTTONS)
        if (inside(x, y, {button.labelX, OPTION_ROW_Y, OPTION_BUTTON_WIDTH, OPTION_ROW_HEIGHT}))
            return named(std::string(1, static_cast<char>(button.key)));
    return std::nullopt;
}
