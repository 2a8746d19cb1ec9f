// The rhythm of the emulated display and tick clock, in nanoseconds since the
// program started. Both backends use it, so a run on the virtual clock has
// exactly the refreshes and ticks of a run in a window.
#pragma once

#include <cstdint>

// A 320 x 200 refresh lasts 800 x 449 dots of the 25.175 MHz dot clock
// (14.268 ms, 70.086 Hz); the vertical sync pulse at its start lasts two lines.
constexpr int64_t DOT_CLOCK_HZ = 25175000;
constexpr int64_t DOTS_PER_REFRESH = 800 * 449;
constexpr int64_t RETRACE_DOTS = 2 * 800;

// The timer chip counts 1193182 Hz and ticks every 65536 counts (18.2065 Hz).
constexpr int64_t TIMER_HZ = 1193182;
constexpr int64_t COUNTS_PER_TICK = 65536;

constexpr int64_t NS_PER_SECOND = 1000000000;
constexpr int64_t NS_PER_MS = 1000000;

// 128-bit intermediates keep these exact for runs of any length.
constexpr int64_t refreshStart(int64_t refresh) {
    __int128 dots = static_cast<__int128>(refresh) * DOTS_PER_REFRESH * NS_PER_SECOND;
    return static_cast<int64_t>((dots + DOT_CLOCK_HZ - 1) / DOT_CLOCK_HZ);
}

constexpr int64_t refreshIndex(int64_t ns) {
    __int128 dots = static_cast<__int128>(ns) * DOT_CLOCK_HZ;
    return static_cast<int64_t>(dots / (static_cast<__int128>(DOTS_PER_REFRESH) * NS_PER_SECOND));
}

constexpr bool inRetrace(int64_t ns) {
    __int128 dots = static_cast<__int128>(ns) * DOT_CLOCK_HZ / NS_PER_SECOND;
    return dots % DOTS_PER_REFRESH < RETRACE_DOTS;
}

constexpr int64_t tickCount(int64_t ns) {
    __int128 counts = static_cast<__int128>(ns) * TIMER_HZ;
    return static_cast<int64_t>(counts / (static_cast<__int128>(COUNTS_PER_TICK) * NS_PER_SECOND));
}

constexpr int64_t tickStart(int64_t tick) {
    __int128 counts = static_cast<__int128>(tick) * COUNTS_PER_TICK * NS_PER_SECOND;
    return static_cast<int64_t>((counts + TIMER_HZ - 1) / TIMER_HZ);
}

// The first nanosecond after the retrace of the given refresh.
constexpr int64_t retraceEnd(int64_t refresh) {
    __int128 dots = static_cast<__int128>(refresh) * DOTS_PER_REFRESH + RETRACE_DOTS;
    return static_cast<int64_t>((dots * NS_PER_SECOND + DOT_CLOCK_HZ - 1) / DOT_CLOCK_HZ);
}
