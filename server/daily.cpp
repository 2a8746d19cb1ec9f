/*
 * Converts between day numbers, counted from 1970-01-01, and their text, and picks the daily board
 * for a run. dateOf feeds dayText, which parseDay uses to check its own result and utcTimestamp to
 * write the date part.
 */
#include "server/daily.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr int64_t SECONDS_PER_HOUR = 3600;
constexpr int64_t SECONDS_PER_MINUTE = 60;

std::chrono::year_month_day dateOf(int64_t day) {
    return std::chrono::year_month_day{std::chrono::sys_days{std::chrono::days{day}}};
}

} // namespace

std::string dayText(int64_t day) {
    std::chrono::year_month_day date = dateOf(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()));
    return text;
}

std::optional<int64_t> parseDay(const std::string& text) {
    int year = 0;
    unsigned month = 0, day = 0;
    char rest = 0;
    // The %c is there to catch a leftover character: a count of 4 means that something followed
    // the day.
    if (text.size() != 10 ||
        std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &year, &month, &day, &rest) != 3)
        return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                                     std::chrono::day{day}};
    // ok() refuses dates such as 2023-02-30. Writing the date back and comparing refuses loose
    // forms that sscanf takes, such as 2024-+1-01.
    if (!date.ok() || dayText(std::chrono::sys_days{date}.time_since_epoch().count()) != text)
        return std::nullopt;
    return std::chrono::sys_days{date}.time_since_epoch().count();
}

std::string utcTimestamp(int64_t unixSeconds) {
    int64_t day = dayNumber(unixSeconds);
    // A remainder of 3725 seconds gives 01:02:05.
    int64_t second = unixSeconds - day * SECONDS_PER_DAY;
    char text[32];
    std::snprintf(text, sizeof text, "%sT%02d:%02d:%02dZ", dayText(day).c_str(),
                  int(second / SECONDS_PER_HOUR),
                  int(second % SECONDS_PER_HOUR / SECONDS_PER_MINUTE),
                  int(second % SECONDS_PER_MINUTE));
    return text;
}

std::optional<int64_t> dailyBoardDay(int64_t submittedSeconds, uint32_t timeOfDay) {
    int64_t today = dayNumber(submittedSeconds);
    if (dailyTimeOfDay(today) == timeOfDay)
        return today;
    // A run sent at 00:30 falls on yesterday once 3600 seconds are taken off, so yesterday's board
    // is tried; at 01:00:00 it no longer does. Today's board is tried first and wins if both days
    // share a time of day.
    if (dayNumber(submittedSeconds - DAILY_GRACE_SECONDS) == today - 1 &&
        dailyTimeOfDay(today - 1) == timeOfDay)
        return today - 1;
    return std::nullopt;
}
