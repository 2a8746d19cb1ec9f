// Apart from the rest of the window code: Xlib's header defines names such as
// KeyPress and None as macros.

#include "backends/window/window_event_wait.h"
#include "backends/window/window_x11.h"

#include "machine/timing.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <ctime>

namespace {

Display* display = nullptr;

} // namespace

bool watchSdlEvents(SDL_Window* window) {
    X11Window x11;
    display = x11WindowOf(window, x11) ? x11.display : nullptr;
    return display != nullptr;
}

bool sdlEventsPending() {
    return awaitSdlEvents(0);
}

bool awaitSdlEvents(int64_t ns) {
    if (XEventsQueued(display, QueuedAlready) > 0)
        return true;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    timespec timeout{static_cast<time_t>(ns / NS_PER_SECOND),
                     static_cast<long>(ns % NS_PER_SECOND)};
    return ppoll(&connection, 1, &timeout, nullptr) != 0;
}
