// The rhythm of the emulated display and tick clock, in nanoseconds since the
// program started. Both backends use it, so a run on the virtual clock has
// exactly the refreshes and ticks of a run in a window.
#pragma once

#include <cstdint>
#include <numeric>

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

// (a * B + C) / D rounded toward zero, as exact arithmetic gives it, for
// every a whose result fits in 64 bits: the fraction is reduced and a split
// by D, so that no intermediate outgrows 64 bits and every division is by a
// constant the compiler turns into a multiplication. The replay's speed
// rests on this; a 128-bit division costs a library call.
template <int64_t B, int64_t C, int64_t D> constexpr int64_t scaleTowardZero(int64_t a) {
    static_assert(B > 0 && D > 0 && C >= 0);
    constexpr int64_t common = std::gcd(B, D);
    constexpr int64_t b = B / common, d = D / common;
    // The part of C below a multiple of the common factor never moves the
    // quotient; it only makes the division inexact.
    constexpr int64_t c = C / common;
    constexpr bool exactC = C % common == 0;
    constexpr int64_t wholes = b / d, parts = b % d;
    static_assert(parts == 0 || (d - 1) <= (INT64_MAX - c) / parts, "the remainder fits");
    int64_t quotient = a / d, rest = a % d;
    if (rest < 0) {
        quotient -= 1;
        rest += d;
    }
    // a * b + c = (a * wholes + quotient * parts) * d + rest * parts + c
    int64_t tail = rest * parts + c;
    int64_t floor = a * wholes + quotient * parts + tail / d;
    bool exact = exactC && tail % d == 0;
    bool negative = a < -(C / B); // a * B < -C
    return negative && !exact ? floor + 1 : floor;
}

constexpr int64_t refreshStart(int64_t refresh) {
    return scaleTowardZero<DOTS_PER_REFRESH * NS_PER_SECOND, DOT_CLOCK_HZ - 1, DOT_CLOCK_HZ>(
        refresh);
}

constexpr int64_t refreshIndex(int64_t ns) {
    return scaleTowardZero<DOT_CLOCK_HZ, 0, DOTS_PER_REFRESH * NS_PER_SECOND>(ns);
}

constexpr bool inRetrace(int64_t ns) {
    int64_t dots = scaleTowardZero<DOT_CLOCK_HZ, 0, NS_PER_SECOND>(ns);
    return dots % DOTS_PER_REFRESH < RETRACE_DOTS;
}

// Counts, then ticks: rounding toward zero twice is rounding once, and the
// counts of any time fit in 64 bits where its timer counts would not.
constexpr int64_t tickCount(int64_t ns) {
    return scaleTowardZero<TIMER_HZ, 0, NS_PER_SECOND>(ns) / COUNTS_PER_TICK;
}

constexpr int64_t tickStart(int64_t tick) {
    return scaleTowardZero<COUNTS_PER_TICK * NS_PER_SECOND, TIMER_HZ - 1, TIMER_HZ>(tick);
}

// The first nanosecond after the retrace of the given refresh.
constexpr int64_t retraceEnd(int64_t refresh) {
    return scaleTowardZero<DOTS_PER_REFRESH * NS_PER_SECOND,
                           RETRACE_DOTS * NS_PER_SECOND + DOT_CLOCK_HZ - 1, DOT_CLOCK_HZ>(refresh);
}

// How many retraces have ended by ns: the refresh whose retrace ends next.
constexpr int64_t retracesEndedBy(int64_t ns) {
    constexpr int64_t REFRESH_DOT_NS = DOTS_PER_REFRESH * NS_PER_SECOND;
    if (ns < retraceEnd(0))
        return 0;
    return scaleTowardZero<DOT_CLOCK_HZ, REFRESH_DOT_NS - RETRACE_DOTS * NS_PER_SECOND,
                           REFRESH_DOT_NS>(ns);
}
