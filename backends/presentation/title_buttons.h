// The title's buttons under the pointer: the window and the page turn a click
// on the 320 x 200 screen into the key the title menu reads for that button.
#pragma once

#include "machine/machine.h"

#include <optional>

// The press for a click at x, y on the title screen: a level digit, an
// option's letter, or Enter for the picture above the buttons; nothing for
// the rest (the level label, a click beside the screen).
std::optional<KeyPress> titleButtonPress(int x, int y);
