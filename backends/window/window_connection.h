// The window system's connection, watched: Xlib ends the process on its own
// when the connection breaks (the server went away, or xkill took the
// window), so the window backend asks to hear of it first.
#pragma once

#include <SDL.h>

// lost runs, once, where the connection was found broken; it must not
// return, or Xlib ends the process. Nothing happens for other window systems.
void watchTheConnection(SDL_Window* window, void (*lost)());
