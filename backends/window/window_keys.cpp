#include "backends/window/window_keys.h"

#include "backends/window/key_bindings.h"
#include "machine/pc_keys.h"

// SDL's scan codes are the USB HID usages the shared table is keyed by.
static_assert(SDL_SCANCODE_A == USAGE_A && SDL_SCANCODE_Z == USAGE_Z &&
              SDL_SCANCODE_ESCAPE == 0x29 && SDL_SCANCODE_KP_PERIOD == 0x63);

std::optional<KeyPress> translateKey(const SDL_Keysym& key) {
    if (const KeyBinding* bound = findKeyBinding(key.scancode))
        return bound->press;
    bool shift = (key.mod & KMOD_SHIFT) != 0;
    int letter = -1;
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        letter = key.sym - SDLK_a;
    // A layout whose letter keys type no Latin letters (Cyrillic, Greek) would
    // leave the game without letters: those keys count by their position.
    else if (key.sym >= 128 && !(key.sym & SDLK_SCANCODE_MASK) && key.scancode >= SDL_SCANCODE_A &&
             key.scancode <= SDL_SCANCODE_Z)
        letter = key.scancode - SDL_SCANCODE_A;
    if (letter >= 0)
        return letterPress(letter, shift != ((key.mod & KMOD_CAPS) != 0));
    return positionPress(key.scancode, shift, (key.mod & KMOD_NUM) != 0);
}

bool togglesFullscreen(const SDL_Keysym& key) {
    bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    return key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT));
}

bool takesScreenshot(const SDL_Keysym& key) {
    return key.scancode == SDL_SCANCODE_F12;
}

bool wantsBareScreenshot(const SDL_Keysym& key) {
    return (key.mod & KMOD_SHIFT) != 0;
}

bool pausesTheMachine(const SDL_Keysym& key) {
    return key.scancode == SDL_SCANCODE_PAUSE;
}

bool showsKeyHelp(const SDL_Keysym& key) {
    return key.scancode == SDL_SCANCODE_F1;
}
