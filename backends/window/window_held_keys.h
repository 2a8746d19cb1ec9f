// The player's bound keys held down in the window repeat on the window's
// clock (machine/key_repeat.h), as the PC's keyboard repeats keypad 5: the
// desktop never repeats a Ctrl, the default binding's key, and repeats other
// keys at its own pace, so the window drops the host's repeats of a bound key.
#pragma once

#include "machine/key_repeat.h"
#include "machine/machine.h"

#include <cstdint>

// Called by the window backend when it starts: the desktop's delay and rate
// where the window can tell them, else the fixed ones. Held pad directions
// repeat on the same schedule.
void repeatOnSchedule(RepeatSchedule schedule);
RepeatSchedule heldKeySchedule();
// Called by the window backend when a bound key's press reaches the game.
void holdKey(int scancode, KeyPress press, int64_t ns);
// Called by the window backend when a key goes up.
void letGoKey(int scancode);
// Called by the window backend when the focus goes (a key let go elsewhere is
// never heard) and when the window closes.
void letGoAllKeys();
// Called by the window backend at every look at its input, with its clock:
// pushes the repeats that are due.
void repeatHeldKeys(int64_t ns);
// Called by the window backend's wait, which must end for the next repeat:
// when it is due on the window's clock, INT64_MAX while no key is held.
int64_t nextKeyRepeat();
