#include "display/palette.h"

#include "display/key_discard.h"
#include "machine/machine.h"
#include "state/game_state.h"

#include <algorithm>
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
// Each pass takes every component to a plain minimum or maximum, the same
// as stepping it toward its bound and clamping it there, but with no branch,
// so that the compiler steps many components at once.
template <typename Step> void fade(Step stepComponent) {
    int step = fadeStep();
    for (int counter = 0; counter < FADE_LENGTH; counter += step) {
        int8_t* components = reinterpret_cast<int8_t*>(Palette);
        for (int i = 0; i < PALETTE_BYTES; i++)
            components[i] = static_cast<int8_t>(stepComponent(components[i], i, step));
        endFadePass();
    }
}

// The components are compared and clamped as signed bytes, as they are
// stored; every value lies in 0 to 63, so the sign never shows.
int8_t signedComponent(const uint8_t* palette, int i) {
    return static_cast<int8_t>(palette[i]);
}

} // namespace

void presentPalette() {
    waitNextRetrace();
    uploadPalette(Palette);
}

void fadeOut() {
    fade([](int b, int, int step) { return std::max(b - step, 0); });
}

void fadeIn() {
    uint8_t target[PALETTE_BYTES];
    std::memcpy(target, Palette, sizeof target);
    std::memset(Palette, 0, sizeof Palette);
    fade([&](int b, int i, int step) {
        return std::min(b + step, int{signedComponent(target, i)});
    });
}

void fadeToWhite(uint8_t* saved) {
    std::memcpy(saved, Palette, PALETTE_BYTES);
    fade([](int b, int, int step) { return std::min(b + step, DAC_MAX); });
}

void fadeFromWhite(const uint8_t* saved) {
    // The saved colours are read from a copy: the compiler then knows that
    // they do not change under the fade.
    uint8_t target[PALETTE_BYTES];
    std::memcpy(target, saved, sizeof target);
    fade([&](int b, int i, int step) {
        return std::max({b - step, int{signedComponent(target, i)}, 0});
    });
}

void rotatePalette(uint16_t first, uint16_t end, uint16_t span) {
    uint8_t last[3];
    std::memcpy(last, Palette + end - 3, 3);
    std::memmove(Palette + first + 3, Palette + first, span - 3);
    std::memcpy(Palette + first, last, 3);
}
