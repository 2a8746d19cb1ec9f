// How the page's key events become the PC keyboard's scan and character
// codes, as in the window: letters and digits by what they type on the
// player's layout (the event's `key`; a layout of other letters by their
// place, see placeLetterPress), everything else by where the key is (its
// `code`); Right Ctrl turns the piece, as the window's default binding has it.
#pragma once

#include "machine/machine.h"

#include <optional>

// Nothing for keys the PC keyboard buffer never sees (modifiers alone).
std::optional<KeyPress> translateBrowserKey(const char* code, const char* key, bool shift);
// True for the key the page repeats itself while it is held, as the window
// repeats its bound keys: the desktop never repeats a Ctrl.
bool repeatsByItself(const char* code);
