// The window system's connection and the window, watched: Xlib ends the
// process on its own when the connection breaks (the server went away, or
// xkill took the window) or when a request fails (another client destroyed
// the window), so the window backend asks to hear of it first.
#pragma once

#include <SDL.h>

// Called by the window backend as soon as SDL's video is up. lost runs where
// the connection or the window was found gone, with why in the player's
// words; it must not return when the connection broke, or Xlib ends the
// process. Nothing happens for other window systems.
void watchTheConnection(void (*lost)(const char* why));
// Called once the window is the one the game will use (the renderer may make
// it again): its destruction is then heard of at once, not at the next
// request on it, which an idle game might not make for a long time.
void watchTheWindow(SDL_Window* window);
