#include "backends/window/window_repeat_rate.h"

#include <SDL_syswm.h>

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
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    unsigned delayMs = 0, intervalMs = 0;
    if (!XkbGetAutoRepeatRate(info.info.x11.display, XkbUseCoreKbd, &delayMs, &intervalMs))
        return std::nullopt;
    return repeatFromDesktop(delayMs, intervalMs);
}
