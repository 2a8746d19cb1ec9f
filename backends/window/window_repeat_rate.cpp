#include "backends/window/window_repeat_rate.h"
#include "backends/window/window_x11.h"

// Last: Xlib defines names such as None and Status as macros.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

// The longest delay and interval a desktop's settings offer are a few
// seconds; a longer answer is not a setting.
constexpr unsigned LONGEST_REPEAT_WAIT_MS = 10000;

} // namespace

std::optional<RepeatSchedule> repeatFromDesktop(unsigned delayMs, unsigned intervalMs) {
    if (intervalMs == 0 || delayMs > LONGEST_REPEAT_WAIT_MS || intervalMs > LONGEST_REPEAT_WAIT_MS)
        return std::nullopt;
    return RepeatSchedule{static_cast<int64_t>(delayMs) * NS_PER_MS,
                          static_cast<int64_t>(intervalMs) * NS_PER_MS};
}

std::optional<RepeatSchedule> desktopRepeat(SDL_Window* window) {
    X11Window x11;
    if (!x11WindowOf(window, x11))
        return std::nullopt;
    unsigned delayMs = 0, intervalMs = 0;
    if (!XkbGetAutoRepeatRate(x11.display, XkbUseCoreKbd, &delayMs, &intervalMs))
        return std::nullopt;
    return repeatFromDesktop(delayMs, intervalMs);
}
