#include "app/daily_challenge.h"

#include <ctime>

namespace {

// Prime, so that consecutive days spread over the whole day's seconds.
constexpr int64_t DAILY_STRIDE = 7919;

} // namespace

int64_t dayNumber(int64_t unixSeconds) {
    int64_t day = unixSeconds / SECONDS_PER_DAY;
    return unixSeconds % SECONDS_PER_DAY < 0 ? day - 1 : day;
}

uint32_t dailyTimeOfDay(int64_t day) {
    int64_t s = day * DAILY_STRIDE % SECONDS_PER_DAY;
    return static_cast<uint32_t>(s < 0 ? s + SECONDS_PER_DAY : s);
}

uint32_t todaysTimeOfDay() {
    return dailyTimeOfDay(dayNumber(std::time(nullptr)));
}
