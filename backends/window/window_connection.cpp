// Apart from the rest of the window code: Xlib's header defines names such as
// KeyPress and None as macros.

#include "backends/window/window_connection.h"
#include "backends/window/window_x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>
#include <string>

namespace {

constexpr int ERROR_TEXT_SIZE = 128;
constexpr const char* WINDOW_DESTROYED = "the window was destroyed by another program";

void (*whenLost)(const char*) = nullptr;
Window watched = 0;

int onConnectionError(Display*) {
    if (whenLost)
        whenLost("the connection to the display is gone");
    return 0;
}

// Any error that reaches here would have ended the process: SDL catches the
// ones it expects with handlers of its own around the request.
int onRequestError(Display* display, XErrorEvent* error) {
    if (!whenLost)
        return 0;
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        whenLost(WINDOW_DESTROYED);
        return 0;
    }
    char text[ERROR_TEXT_SIZE];
    XGetErrorText(display, error->error_code, text, sizeof text);
    whenLost(("the display refused a request (" + std::string(text) + ")").c_str());
    return 0;
}

// SDL passes no event of its own for a window destroyed under it; until the
// next request on the window fails, the game would go on unseen. The window
// system's own events are looked at here and go no further.
int onEvent(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT)
        return 1;
    if (event->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event->syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == watched && whenLost)
            whenLost(WINDOW_DESTROYED);
    }
    return 0;
}

} // namespace

void watchTheConnection(void (*lost)(const char* why)) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return;
    whenLost = lost;
    XSetIOErrorHandler(onConnectionError);
    XSetErrorHandler(onRequestError);
}

void watchTheWindow(SDL_Window* window) {
    X11Window x11;
    if (!whenLost || !x11WindowOf(window, x11))
        return;
    watched = x11.window;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_SetEventFilter(onEvent, nullptr);
}
