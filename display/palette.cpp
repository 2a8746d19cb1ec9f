#include "display/palette.h"

#include "display/key_discard.h"
#include "machine/machine.h"
#include "state/game_state.h"

#include <cstring>

uint8_t Palette[PALETTE_BYTES];

namespace {

constexpr int FADE_STEP_QUICK = 3;
constexpr int FADE_STEP_SLOW = 1;
constexpr int FADE_LENGTH = 64;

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
        for (int i = 0; i < PALETTE_BYTES; i++)
            stepByte(i, step);
        endFadePass();
    }
}

// The components are compared and clamped as signed bytes, as they are
// stored; every value lies in 0 to 63, so the sign never shows.
int8_t& component(int i) {
    return reinterpret_cast<int8_t&>(Palette[i]);
}

} // namespace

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
    uint8_t target[PALETTE_BYTES];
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
    std::memcpy(saved, Palette, PALETTE_BYTES);
    fade([](int i, int step) {
        int b = component(i);
        if (b < DAC_MAX)
            b += step;
        component(i) = static_cast<int8_t>(b > DAC_MAX ? DAC_MAX : b);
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
