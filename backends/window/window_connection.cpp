// Apart from the rest of the window code: Xlib's header defines names such as
// KeyPress and None as macros.

#include "backends/window/window_connection.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

void (*whenLost)() = nullptr;

int onConnectionError(Display*) {
    if (whenLost)
        whenLost();
    return 0;
}

} // namespace

void watchTheConnection(SDL_Window* window, void (*lost)()) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    whenLost = lost;
    XSetIOErrorHandler(onConnectionError);
}
