// How the window's key presses become the PC keyboard's scan and character
// codes: the player's bindings first, then letters by what they type on the
// player's layout (a layout of other letters by their place, see
// placeLetterPress), digits by what the layout types with the key as SDL's
// text says, everything else by where the key is, with the characters of the
// US layout.
#pragma once

#include "backends/window/key_bindings.h"
#include "machine/machine.h"

#include <SDL.h>
#include <optional>

// Who the keys are for: the game, or a replay's viewer. A replay takes no
// game input, so its controls (Space, the digits, R, Q, Esc) are the keys
// themselves whatever the bindings say, and a letter of another alphabet is
// the letter key of its place.
enum class KeysFor { Game, Replay };

// The player's binding of the key, if the keys are the game's.
const KeyBinding* bindingFor(const SDL_Keysym& key, KeysFor keysFor);
// Nothing for keys the PC keyboard buffer never sees (modifiers alone).
std::optional<KeyPress> translateKey(const SDL_Keysym& key, KeysFor keysFor);
// True for a key whose character the layout may make a digit: the window
// then holds its press for the text that SDL sends after the key (see
// withTypedText), as far as that comes before the window next waits.
bool awaitsTypedText(const SDL_Keysym& key, KeysFor keysFor);
// The press of such a key once its text has come.
KeyPress withTypedText(KeyPress press, const char* text);
// Called by the window backend when it starts and whenever the desktop's
// layout changes: whether the layout's letter keys type another alphabet, as
// SDL's key map tells (see noteLayoutAlphabet).
void lookAtLayout();
// These keys belong to the window, not to the game: Alt+Enter and F11 toggle
// fullscreen, F12 saves a screenshot (with Shift, the bare picture), Pause
// holds the machine until the next key, F1 shows the key help (a key the game
// never reads) until it or any key is pressed.
bool togglesFullscreen(const SDL_Keysym& key);
bool takesScreenshot(const SDL_Keysym& key);
bool wantsBareScreenshot(const SDL_Keysym& key);
bool pausesTheMachine(const SDL_Keysym& key);
bool showsKeyHelp(const SDL_Keysym& key);
