#include "flow/title_menu.h"

#include "art/artwork.h"
#include "display/palette.h"
#include "machine/machine.h"
#include "state/game_state.h"

#include <cstring>

namespace {

// The level buttons of the title picture, 0 to 9 from the left.
constexpr int LEVEL_MARK_X = 121;
constexpr int LEVEL_MARK_Y = 168;
constexpr int LEVEL_MARK_STEP = 16;
constexpr int LEVEL_MARK_SIZE = 16;
constexpr uint8_t LEVEL_MARK_BITS = 15;
constexpr int LEVEL_LAST = 9;

constexpr int INDICATOR_Y = 190;
constexpr int INDICATOR_SIZE = 4;
constexpr uint8_t INDICATOR_ON = 12;
constexpr uint8_t INDICATOR_OFF = 0;

constexpr uint16_t MENU_ESC_BASE = 256;
constexpr int COLOUR_BYTES = 3;

static_assert(TITLE_PIXELS == FRAME_BUFFER_SIZE &&
              TITLE_PICTURE_SIZE == TITLE_PIXELS + PALETTE_SIZE);

struct OptionButton {
    uint8_t key;
    uint8_t OptionFlags::*flag;
    int indicatorX;
};

// In the order the indicators are painted, Quick Fade, Smooth, Quick Erase.
// Only the lower-case letters count.
constexpr OptionButton OPTION_BUTTONS[] = {
    {'f', &OptionFlags::quickFadeOff, 102},
    {'s', &OptionFlags::smoothOff, 198},
    {'e', &OptionFlags::quickEraseOff, 294},
};

// Inverting the low four bits turns the button's light greys dark and its
// black digit white; a second time restores it exactly.
void toggleLevelMark(int level) {
    uint8_t* square =
        FrameBuffer + SCREEN_WIDTH * LEVEL_MARK_Y + LEVEL_MARK_X + LEVEL_MARK_STEP * level;
    for (int y = 0; y < LEVEL_MARK_SIZE; y++)
        for (int x = 0; x < LEVEL_MARK_SIZE; x++)
            square[SCREEN_WIDTH * y + x] ^= LEVEL_MARK_BITS;
}

void paintIndicator(const OptionButton& button) {
    uint8_t colour = optionFlags.*button.flag == 0 ? INDICATOR_ON : INDICATOR_OFF;
    for (int y = 0; y < INDICATOR_SIZE; y++)
        std::memset(FrameBuffer + SCREEN_WIDTH * (INDICATOR_Y + y) + button.indicatorX, colour,
                    INDICATOR_SIZE);
}

// A damaged settings file can hold any level, but there are buttons only for
// 0 to 9: any other level starts the menu at 0.
void keepLevelOnTheButtons() {
    if (gameState.level < 0 || gameState.level > LEVEL_LAST)
        gameState.level = 0;
}

void chooseLevel(int level) {
    if (level == gameState.level)
        return;
    toggleLevelMark(gameState.level);
    gameState.level = static_cast<int16_t>(level);
    toggleLevelMark(level);
}

// The palette reaches the display at the start of each retrace; waiting for
// its end keeps a fast pass from rotating twice within one refresh.
void showPaletteAndCycle() {
    waitRetraceStart();
    uploadPalette(Palette);
    waitRetraceEnd();
    rotatePalette(COLOUR_BYTES * MENU_CYCLE_FIRST,
                  COLOUR_BYTES * (MENU_CYCLE_FIRST + MENU_CYCLE_ENTRIES),
                  COLOUR_BYTES * MENU_CYCLE_ENTRIES);
}

} // namespace

// The display still shows black while the title is copied in: the first
// upload shows it all at once.
uint16_t titleMenu() {
    std::memcpy(FrameBuffer, TitlePicture, TITLE_PIXELS);
    std::memcpy(Palette, TitlePicture + TITLE_PIXELS, PALETTE_SIZE);
    keepLevelOnTheButtons();
    toggleLevelMark(gameState.level);
    for (const OptionButton& button : OPTION_BUTTONS)
        paintIndicator(button);
    for (;;) {
        showPaletteAndCycle();
        if (!keyPending())
            continue;
        KeyPress key = readKey();
        if (key.scan == SCAN_ESC)
            return static_cast<uint16_t>(MENU_ESC_BASE + key.character);
        if (key.character == CHARACTER_ENTER)
            return MENU_ENTER;
        for (const OptionButton& button : OPTION_BUTTONS) {
            if (key.character != button.key)
                continue;
            uint8_t& flag = optionFlags.*button.flag;
            flag = flag != 0 ? 0 : 1;
            paintIndicator(button);
        }
        if (key.character >= '0' && key.character <= '0' + LEVEL_LAST)
            chooseLevel(key.character - '0');
    }
}
