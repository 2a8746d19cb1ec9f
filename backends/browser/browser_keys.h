// How the page's key events become the PC keyboard's scan and character
// codes, as in the window: letters by what they type on the player's layout
// (the event's `key`), everything else by where the key is (its `code`);
// Right Ctrl turns the piece, as the window's default binding has it.
#pragma once

#include "machine/machine.h"

#include <optional>

// Nothing for keys the PC keyboard buffer never sees (modifiers alone).
std::optional<KeyPress> translateBrowserKey(const char* code, const char* key, bool shift);
