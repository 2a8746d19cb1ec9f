#include "display/palette.h"

#include "machine/machine.h"
#include "state/game_state.h"

#include <cstring>

uint8_t Palette[PALETTE_SIZE];
bool fatalExitTaken = false;

namespace {

constexpr int FADE_STEP_QUICK = 3;
constexpr int FADE_STEP_SLOW = 1;
constexpr int FADE_LENGTH = 64;
constexpr int COMPONENT_MAX = 63;
constexpr int ENTRIES = PALETTE_SIZE / 3;

int fadeStep() {
    return !optionFlags.quickFadeOff ? FADE_STEP_QUICK : FADE_STEP_SLOW;
}

// Each pass is tied to one refresh by the upload.
void endFadePass() {
    discardOneKey();
    presentPalette();
}

// Every fade makes its passes the same way: 64 of step 1 or 22 of step 3,
// enough either way to carry any component the whole way to its target.
template <typename Step> void fade(Step stepByte) {
    int step = fadeStep();
    for (int counter = 0; counter < FADE_LENGTH; counter += step) {
        for (int i = 0; i < PALETTE_SIZE; i++)
            stepByte(i, step);
        endFadePass();
    }
}

// The components are compared and clamped as signed bytes, as they are
// stored; every value lies in 0 to 63, so the sign never shows.
int8_t& component(int i) {
    return reinterpret_cast<int8_t&>(Palette[i]);
}

void setAllRed(uint8_t red) {
    for (int entry = 0; entry < ENTRIES; entry++)
        Palette[3 * entry] = red;
}

} // namespace

void discardOneKey() {
    if (keyPending())
        readKey();
}

void presentPalette() {
    waitNextRetrace();
    uploadPalette(Palette);
}

void fadeOut() {
    fade([](int i, int step) {
        int b = component(i);
        if (b > 0)
            b -= step;
        component(i) = static_cast<int8_t>(b < 0 ? 0 : b);
    });
}

void fadeIn() {
    uint8_t target[PALETTE_SIZE];
    std::memcpy(target, Palette, sizeof target);
    std::memset(Palette, 0, sizeof Palette);
    fade([&](int i, int step) {
        int b = component(i), t = static_cast<int8_t>(target[i]);
        if (b < t)
            b += step;
        component(i) = static_cast<int8_t>(b > t ? t : b);
    });
}

void fadeToWhite(uint8_t* saved) {
    std::memcpy(saved, Palette, PALETTE_SIZE);
    fade([](int i, int step) {
        int b = component(i);
        if (b < COMPONENT_MAX)
            b += step;
        component(i) = static_cast<int8_t>(b > COMPONENT_MAX ? COMPONENT_MAX : b);
    });
}

void fadeFromWhite(const uint8_t* saved) {
    fade([&](int i, int step) {
        int b = component(i), s = static_cast<int8_t>(saved[i]);
        if (b > s)
            b -= step;
        if (b < s)
            b = s;
        component(i) = static_cast<int8_t>(b < 0 ? 0 : b);
    });
}

void rotatePalette(uint16_t first, uint16_t end, uint16_t span) {
    uint8_t last[3];
    std::memcpy(last, Palette + end - 3, 3);
    std::memmove(Palette + first + 3, Palette + first, span - 3);
    std::memcpy(Palette + first, last, 3);
}

// The screen flickers between its colours with full red and with no red at
// every refresh until a key is pressed: over the black of a failed picture
// load that is red and black. After a failed save the display already shows
// the text screen, whose colours are read back so that its message stays
// readable through the flicker.
void fatalExit() {
    fatalExitTaken = true;
    promptForAnyKey();
    readPalette(Palette);
    do {
        setAllRed(COMPONENT_MAX);
        presentPalette();
        setAllRed(0);
        presentPalette();
    } while (!keyPending());
    readKey();
    setTextMode();
    exitProgram(FATAL_EXIT_STATUS);
}
