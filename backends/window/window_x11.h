// The X server connection and window under an SDL window, for the window
// code that speaks to the X server itself (the shared images, the wait on
// the connection, the repeat rate, the window's loss). Xlib's header stays
// out of this one: it defines names such as None and KeyPress as macros.
#pragma once

#include <SDL.h>

struct _XDisplay;

struct X11Window {
    _XDisplay* display = nullptr;
    unsigned long window = 0; // Xlib's Window
};

// False, leaving found as it was, when SDL does not run the window on X11.
bool x11WindowOf(SDL_Window* window, X11Window& found);
