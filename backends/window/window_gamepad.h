// Gamepads in the window, through SDL's game controller API, so that every
// pad SDL knows has the same buttons: d-pad and left stick left and right
// move, A turns, B drops, Start is Enter and Back is Esc. They become PC key
// presses; the game cannot tell them from the keyboard. Pads may come and go
// while the game runs.
#pragma once

#include "machine/machine.h"

#include <SDL.h>
#include <cstdint>

// Called by the window backend when it starts with the gamepad on; the pads
// already plugged in then arrive as events like any plugged in later. False
// with SDL's reason in error when there can be no gamepads.
bool startGamepads(const char*& error);
// Called by the window backend when it closes.
void stopGamepads();
// Called by the window backend for each event, with its clock; true when the
// event was a gamepad's.
bool handleGamepadEvent(const SDL_Event& event, int64_t ns);
// Called by the window backend at every look at its input: a direction held
// repeats as a held key does.
void repeatGamepadDirections(int64_t ns);
// Whether a pad is open: its events come only by SDL's pumping.
bool gamepadsOpen();
