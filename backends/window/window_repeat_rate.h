// The desktop's key repeat, for the keys the window repeats itself (bound
// keys, a pad's directions): on X11 the server's delay and rate, read
// through the window's own connection; elsewhere (Wayland, the offscreen
// driver) nothing, and the window keeps the fixed schedule.
#pragma once

#include "machine/key_repeat.h"

#include <SDL.h>
#include <optional>

// Called by the window backend once its window is made.
std::optional<RepeatSchedule> desktopRepeat(SDL_Window* window);
// The schedule of a delay and an interval between repeats as the desktop
// gives them, in milliseconds; nothing for an answer that cannot be meant
// (no interval, or waits longer than any desktop offers).
std::optional<RepeatSchedule> repeatFromDesktop(unsigned delayMs, unsigned intervalMs);
