// SDL's own connection to an X server, looked at without SDL: whether the
// server has sent anything, and a wait until it does. Each is one system
// call, where SDL_PumpEvents makes half a dozen (and, with gamepads on, asks
// the system for new devices too), so a window with nothing happening in it
// costs little between its frames. window_backend.cpp uses it while the
// window is quiet, and SDL's own pumping and waiting otherwise.
#pragma once

#include <SDL.h>

#include <cstdint>

// Called by the window backend once its window is made: false for other
// window systems, where SDL's own ways serve.
bool watchSdlEvents(SDL_Window* window);
// Whether events wait to be pumped: read by Xlib already, or in the socket.
// SDL sends its requests as it makes them (each of its calls that asks
// something of the server ends with a flush), and pumping sends the rest.
bool sdlEventsPending();
// Sleeps until the server sends something, a signal comes or ns have passed,
// to the nanosecond; false when the time ran out with nothing come. At once
// when Xlib holds events already.
bool awaitSdlEvents(int64_t ns);
