// The display and tick rhythm in 64-bit arithmetic against the same formulas
// in 128-bit arithmetic: equal for every argument whose result fits, at the
// edges of refreshes and ticks, for negative times and for runs of any length.

#include "machine/timing.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

namespace {

using Wide = __int128;

// The formulas as first written, in 128 bits; nothing when the result would
// not fit in 64.
std::optional<int64_t> fitting(Wide value) {
    // The check must come before the cast, which would silently drop the high bits.
    if (value > INT64_MAX || value < INT64_MIN)
        return std::nullopt;
    return static_cast<int64_t>(value);
}

// Adding the divisor less one rounds up, giving the first whole nanosecond at or after the edge:
// with a divisor of 10, 20 gives 29 / 10 = 2 and 21 gives 30 / 10 = 3. Negative sums are truncated
// towards zero, and the 64-bit version has to match that too.
std::optional<int64_t> wideRefreshStart(int64_t refresh) {
    // The cast comes first so that each product is formed in 128 bits.
    Wide dots = static_cast<Wide>(refresh) * DOTS_PER_REFRESH * NS_PER_SECOND;
    return fitting((dots + DOT_CLOCK_HZ - 1) / DOT_CLOCK_HZ);
}

// One division by the combined divisor rounds once. It truncates towards zero, so times just
// before 0 still give index 0.
std::optional<int64_t> wideRefreshIndex(int64_t ns) {
    Wide dots = static_cast<Wide>(ns) * DOT_CLOCK_HZ;
    return fitting(dots / (static_cast<Wide>(DOTS_PER_REFRESH) * NS_PER_SECOND));
}

// The time is first cut to whole dots, then to the position within its refresh, whose first
// RETRACE_DOTS dots are the retrace. For negative times the remainder is zero or negative, so the
// answer is true. A truth value fits, so no argument is skipped.
std::optional<int64_t> wideInRetrace(int64_t ns) {
    Wide dots = static_cast<Wide>(ns) * DOT_CLOCK_HZ / NS_PER_SECOND;
    return dots % DOTS_PER_REFRESH < RETRACE_DOTS;
}

std::optional<int64_t> wideTickCount(int64_t ns) {
    Wide counts = static_cast<Wide>(ns) * TIMER_HZ;
    return fitting(counts / (static_cast<Wide>(COUNTS_PER_TICK) * NS_PER_SECOND));
}

std::optional<int64_t> wideTickStart(int64_t tick) {
    Wide counts = static_cast<Wide>(tick) * COUNTS_PER_TICK * NS_PER_SECOND;
    return fitting((counts + TIMER_HZ - 1) / TIMER_HZ);
}

std::optional<int64_t> wideRetraceEnd(int64_t refresh) {
    Wide dots = static_cast<Wide>(refresh) * DOTS_PER_REFRESH + RETRACE_DOTS;
    return fitting((dots * NS_PER_SECOND + DOT_CLOCK_HZ - 1) / DOT_CLOCK_HZ);
}

// The retrace ends at or before ns.
std::optional<int64_t> wideRetracesEndedBy(int64_t ns) {
    // Measured from the end of refresh 0's retrace, so that whole refreshes can be counted from
    // there.
    Wide dots =
        static_cast<Wide>(ns) * DOT_CLOCK_HZ - static_cast<Wide>(RETRACE_DOTS) * NS_PER_SECOND;
    // Without this, a small negative distance would truncate to 0 and the added 1 would count a
    // retrace that has not ended.
    if (dots < 0)
        return 0;
    // The added 1 counts refresh 0's own retrace: exactly at its end the quotient is 0 and the
    // result 1.
    return fitting(dots / (static_cast<Wide>(DOTS_PER_REFRESH) * NS_PER_SECOND) + 1);
}

struct Formula {
    const char* name;
    int64_t (*narrow)(int64_t);
    std::optional<int64_t> (*wide)(int64_t);
};

// The lambda turns inRetrace's answer into the int64_t that the shared function pointer type
// returns.
const Formula FORMULAS[] = {
    {"refreshStart", refreshStart, wideRefreshStart},
    {"refreshIndex", refreshIndex, wideRefreshIndex},
    {"inRetrace", [](int64_t ns) -> int64_t { return inRetrace(ns); }, wideInRetrace},
    {"tickCount", tickCount, wideTickCount},
    {"tickStart", tickStart, wideTickStart},
    {"retraceEnd", retraceEnd, wideRetraceEnd},
    {"retracesEndedBy", retracesEndedBy, wideRetracesEndedBy},
};

// Compares every formula at the argument and returns how many results fit.
int expectSame(int64_t argument) {
    int compared = 0;
    for (const Formula& formula : FORMULAS) {
        std::optional<int64_t> wide = formula.wide(argument);
        // The 64-bit function is not called when its result could not be represented.
        if (!wide)
            continue;
        EXPECT_EQ(formula.narrow(argument), *wide) << formula.name << "(" << argument << ")";
        compared++;
    }
    return compared;
}

// The largest argument whose result still fits, found by halving.
int64_t largestFitting(std::optional<int64_t> (*wide)(int64_t)) {
    // The result for low fits throughout, and nothing above high does. This needs 0 to fit, and
    // results that, once too large, stay so as the argument grows. If all fit, the answer is
    // INT64_MAX.
    int64_t low = 0, high = INT64_MAX;
    while (low < high) {
        // Rounding up makes the loop end: with high = low + 1, middle is high, whereas rounding
        // down would give low again and change nothing.
        int64_t middle = low + (high - low) / 2 + 1;
        if (wide(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

TEST(Timing, SameAsWideArithmeticAtTheEdges) {
    std::vector<int64_t> arguments = {0,
                                      1,
                                      -1,
                                      2,
                                      -2,
                                      INT64_MAX,
                                      INT64_MIN,
                                      INT64_MAX - 1,
                                      INT64_MIN + 1,
                                      DOT_CLOCK_HZ,
                                      -DOT_CLOCK_HZ,
                                      TIMER_HZ,
                                      -TIMER_HZ,
                                      NS_PER_SECOND,
                                      -NS_PER_SECOND};
    for (int64_t refresh : {int64_t{1}, int64_t{1007}, int64_t{70086}, int64_t{1} << 29}) {
        // One nanosecond either side of an edge is where a rounding error changes the result.
        for (int64_t start : {refreshStart(refresh), retraceEnd(refresh), -refreshStart(refresh)})
            for (int64_t step = -1; step <= 1; step++)
                arguments.push_back(start + step);
    }
    for (int64_t tick : {int64_t{1}, int64_t{596591}, int64_t{1} << 32})
        for (int64_t step = -1; step <= 1; step++) {
            arguments.push_back(tickStart(tick) + step);
            arguments.push_back(-tickStart(tick) + step);
        }
    for (const Formula& formula : FORMULAS) {
        int64_t last = largestFitting(formula.wide);
        for (int64_t step = 0; step <= 2; step++) {
            // The steps go inwards from the limit, because it can be INT64_MAX and adding to it
            // would overflow.
            arguments.push_back(last - step);
            arguments.push_back(-last + step);
        }
    }
    for (int64_t argument : arguments)
        expectSame(argument);
    // The long arguments the halving found really reach past the ends.
    EXPECT_FALSE(wideRefreshStart(largestFitting(wideRefreshStart) + 1));
    EXPECT_TRUE(wideRefreshIndex(INT64_MAX));
}

TEST(Timing, SameAsWideArithmeticOverEveryMagnitude) {
    // A fixed sequence of arguments of every bit length and both signs.
    uint64_t state = 0x9E3779B97F4A7C15u;
    int compared = 0;
    for (int sample = 0; sample < 200000; sample++) {
        // These shifts and XORs never turn a nonzero state into zero, so the sequence does not get
        // stuck.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The length repeats every 63 samples and the sign every 2. As 63 is odd, each length
        // meets both signs: samples 0 and 63 share a length but not a sign.
        int bits = 1 + sample % 63;
        // Two shifts leave bits - 1 bits, from 0 up to 62, so negating the magnitude cannot
        // overflow.
        int64_t magnitude = static_cast<int64_t>(state >> (64 - bits) >> 1);
        compared += expectSame(sample % 2 ? -magnitude : magnitude);
    }
    // Guards against a pass in which most results were skipped as too large: on average more than
    // 3 of the 7 formulas must have been compared.
    EXPECT_GT(compared, 200000 * 3);
}

TEST(Timing, SameAsWideArithmeticAcrossALongRun) {
    // Every refresh and tick edge of a day's play, and a stretch a year in.
    const int64_t DAY_REFRESHES = int64_t{24} * 3600 * 70086 / 1000;
    const int64_t YEAR_REFRESHES = 365 * DAY_REFRESHES;
    for (int64_t first : {int64_t{1}, YEAR_REFRESHES}) {
        // Steps of 97 take about 62,400 samples from the 6,055,430 refreshes of each day.
        for (int64_t refresh = first; refresh < first + DAY_REFRESHES; refresh += 97) {
            int64_t start = refreshStart(refresh);
            ASSERT_EQ(start, *wideRefreshStart(refresh)) << refresh;
            ASSERT_EQ(refreshIndex(start), refresh);
            // The start is rounded up, so the nanosecond before it must still belong to the
            // previous refresh.
            ASSERT_EQ(refreshIndex(start - 1), refresh - 1);
            ASSERT_EQ(retraceEnd(refresh), *wideRetraceEnd(refresh));
            ASSERT_TRUE(inRetrace(start));
            ASSERT_FALSE(inRetrace(retraceEnd(refresh)));
            // At this moment the retraces of refreshes 0 to refresh have ended, which is refresh +
            // 1 of them; one nanosecond earlier it is one fewer.
            ASSERT_EQ(retracesEndedBy(retraceEnd(refresh)), refresh + 1);
            ASSERT_EQ(retracesEndedBy(retraceEnd(refresh) - 1), refresh);
            int64_t tick = tickCount(start);
            ASSERT_EQ(tick, *wideTickCount(start));
            ASSERT_EQ(tickStart(tick), *wideTickStart(tick));
            // The last nanosecond before the next tick still counts as this one, so tickStart
            // gives the first nanosecond of its tick.
            ASSERT_EQ(tickCount(tickStart(tick + 1) - 1), tick);
        }
    }
}

} // namespace
