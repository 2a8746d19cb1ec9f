/*
 * Asks SDL for the window's native handles, stamping the version SDL checks first, and keeps only
 * X11's.
 */
#include "backends/window/window_x11.h"

#include <SDL_syswm.h>

bool x11WindowOf(SDL_Window* window, X11Window& found) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    found = {info.info.x11.display, info.info.x11.window};
    return true;
}
