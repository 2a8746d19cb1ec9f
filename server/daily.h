// The daily challenge: every game of a UTC day's challenge starts at the
// same time of day, which seeds the pieces, so each player of that day gets
// the same pieces. The time of day is a fixed function of the date:
//
//   S = (D x 7919) mod 86400, D the number of days since 1970-01-01 (UTC).
//
// A run whose first game started at S is on day D's board when it was
// submitted on day D, or within the grace period after it (a game begun
// just before midnight still counts for the day it was dealt).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

constexpr int64_t SECONDS_PER_DAY = 86400;
constexpr int64_t DAILY_GRACE_SECONDS = 3600;

int64_t dayNumber(int64_t unixSeconds);
uint32_t dailyTimeOfDay(int64_t day);
std::string dayText(int64_t day);                         // YYYY-MM-DD
std::optional<int64_t> parseDay(const std::string& text); // nullopt unless a real date
std::string utcTimestamp(int64_t unixSeconds);            // YYYY-MM-DDTHH:MM:SSZ

// Called by the submission with the time of day the run's first game started
// at: the day whose board it is entered on, if any.
std::optional<int64_t> dailyBoardDay(int64_t submittedSeconds, uint32_t timeOfDay);
