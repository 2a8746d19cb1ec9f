#include "backends/window/window_keys.h"

#include "backends/window/key_bindings.h"
#include "machine/pc_keys.h"

#include <cstring>

// SDL's scan codes are the USB HID usages the shared table is keyed by.
static_assert(SDL_SCANCODE_A == USAGE_A && SDL_SCANCODE_Z == USAGE_Z &&
              SDL_SCANCODE_ESCAPE == 0x29 && SDL_SCANCODE_KP_PERIOD == 0x63);

namespace {

bool typesALatinLetter(const SDL_Keysym& key) {
    return key.sym >= SDLK_a && key.sym <= SDLK_z;
}

bool isLetterPlace(SDL_Scancode place) {
    return place >= SDL_SCANCODE_A && place <= SDL_SCANCODE_Z;
}

bool isAnotherLetter(SDL_Keycode sym) {
    return sym >= 128 && !(sym & SDLK_SCANCODE_MASK);
}

// A layout whose letter keys type no Latin letters (Cyrillic, Greek): SDL
// gives such a key the letter's code point.
bool typesAnotherLetter(const SDL_Keysym& key) {
    return isAnotherLetter(key.sym) && isLetterPlace(key.scancode);
}

// A letter's place that types no letter (the Greek ';' where Q is) on a
// layout of another alphabet; on a Latin one (AZERTY's ',' where M is) the
// key stays what it was.
bool typesThePlacesLetter(const SDL_Keysym& key) {
    return typesAnotherLetter(key) || (isLetterPlace(key.scancode) && layoutOfAnotherAlphabet());
}

} // namespace

const KeyBinding* bindingFor(const SDL_Keysym& key, KeysFor keysFor) {
    return keysFor == KeysFor::Game ? findKeyBinding(key.scancode) : nullptr;
}

std::optional<KeyPress> translateKey(const SDL_Keysym& key, KeysFor keysFor) {
    if (const KeyBinding* bound = bindingFor(key, keysFor))
        return bound->press;
    bool shift = (key.mod & KMOD_SHIFT) != 0;
    bool upper = shift != ((key.mod & KMOD_CAPS) != 0);
    if (typesALatinLetter(key)) {
        noteLayoutAlphabet(false);
        return letterPress(key.sym - SDLK_a, upper);
    }
    if (typesAnotherLetter(key))
        noteLayoutAlphabet(true);
    if (typesThePlacesLetter(key))
        return placeLetterPress(key.scancode - SDL_SCANCODE_A, upper,
                                shift || keysFor == KeysFor::Replay);
    return positionPress(key.scancode, shift, (key.mod & KMOD_NUM) != 0);
}

// The digit row and the punctuation keys: SDL names the digit row's keys by
// their digits on every layout, so only the text tells a shifted AZERTY
// digit from a US symbol.
bool awaitsTypedText(const SDL_Keysym& key, KeysFor keysFor) {
    if (bindingFor(key, keysFor) || typesALatinLetter(key) || typesThePlacesLetter(key))
        return false;
    std::optional<KeyPress> press = translateKey(key, keysFor);
    return press && press->character > ' ' && press->character < 127;
}

KeyPress withTypedText(KeyPress press, const char* text) {
    return std::strlen(text) == 1 ? withTypedDigit(press, text[0]) : press;
}

// Latin, unless no letter key of the key map types a Latin letter and some
// type another alphabet's.
void lookAtLayout() {
    bool latin = false, another = false;
    for (int place = SDL_SCANCODE_A; place <= SDL_SCANCODE_Z; place++) {
        SDL_Keycode sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(place));
        latin = latin || (sym >= SDLK_a && sym <= SDLK_z);
        another = another || isAnotherLetter(sym);
    }
    noteLayoutAlphabet(another && !latin);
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
