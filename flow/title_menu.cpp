#include "flow/title_menu.h"

#include "display/palette.h"
#include "machine/machine.h"
#include "state/artwork.h"
#include "state/game_state.h"
#include "state/screen_layout.h"

#include <cstring>

namespace {

constexpr int LEVEL_LAST = LEVEL_BUTTONS - 1;

constexpr int COLOUR_BYTES = 3;

struct OptionButton {
    uint8_t key;
    bool OptionFlags::*off;
    int indicatorX;
};

// In the order the indicators are painted, Quick Fade, Smooth, Quick Erase.
constexpr OptionButton OPTION_BUTTONS[] = {
    {QUICK_FADE_KEY, &OptionFlags::quickFadeOff, indicatorX(QUICK_FADE_LABEL_X)},
    {SMOOTH_KEY, &OptionFlags::smoothOff, indicatorX(SMOOTH_LABEL_X)},
    {QUICK_ERASE_KEY, &OptionFlags::quickEraseOff, indicatorX(QUICK_ERASE_LABEL_X)},
};

// Inverting the low four bits turns the button's light greys dark and its
// black digit white; a second time restores it exactly.
void toggleLevelMark(int level) {
    uint8_t* square = FrameBuffer + screenAt(levelButtonX(level), LEVEL_BUTTON_ROW.y);
    for (int y = 0; y < LEVEL_BUTTON_SIZE; y++)
        for (int x = 0; x < LEVEL_BUTTON_SIZE; x++)
            square[SCREEN_WIDTH * y + x] ^= LEVEL_MARK_XOR;
}

void paintIndicator(const OptionButton& button) {
    uint8_t colour = optionFlags.*button.off ? INDICATOR_OFF_INDEX : INDICATOR_ON_INDEX;
    for (int y = 0; y < INDICATOR_SIZE; y++)
        std::memset(FrameBuffer + screenAt(button.indicatorX, INDICATOR_Y + y), colour,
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
    rotatePalette(COLOUR_BYTES * TITLE_CYCLE_FIRST,
                  COLOUR_BYTES * (TITLE_CYCLE_FIRST + TITLE_CYCLE_ENTRIES),
                  COLOUR_BYTES * TITLE_CYCLE_ENTRIES);
}

} // namespace

// The display still shows black while the title is copied in: the first
// upload shows it all at once.
MenuResult titleMenu() {
    std::memcpy(FrameBuffer, TitlePicture, TITLE_PIXELS);
    std::memcpy(Palette, TitlePicture + TITLE_PIXELS, PALETTE_BYTES);
    keepLevelOnTheButtons();
    toggleLevelMark(gameState.level);
    for (const OptionButton& button : OPTION_BUTTONS)
        paintIndicator(button);
    awaitFromPlayer(Awaiting::TitleMenu);
    for (;;) {
        showPaletteAndCycle();
        if (!keyPending())
            continue;
        KeyPress key = readKey();
        if (key.scan == SCAN_ESC || key.character == CHARACTER_ENTER) {
            awaitFromPlayer(Awaiting::Nothing);
            return key.scan == SCAN_ESC ? MenuResult::Esc : MenuResult::Enter;
        }
        for (const OptionButton& button : OPTION_BUTTONS) {
            if (key.character != button.key)
                continue;
            bool& off = optionFlags.*button.off;
            off = !off;
            paintIndicator(button);
        }
        if (key.character >= '0' && key.character <= '0' + LEVEL_LAST)
            chooseLevel(key.character - '0');
    }
}
