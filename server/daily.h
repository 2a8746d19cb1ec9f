// The boards of the daily challenge (app/daily_challenge.h has its time of
// day): a run whose first game started at day D's time of day is on day D's
// board when it was submitted on day D, or within the grace period after it
// (a game begun just before midnight still counts for the day it was dealt).
#pragma once

#include "app/daily_challenge.h"

#include <cstdint>
#include <optional>
#include <string>

constexpr int64_t DAILY_GRACE_SECONDS = 3600;

std::string dayText(int64_t day);                         // YYYY-MM-DD
std::optional<int64_t> parseDay(const std::string& text); // nullopt unless a real date
std::string utcTimestamp(int64_t unixSeconds);            // YYYY-MM-DDTHH:MM:SSZ

// Called by the submission with the time of day the run's first game started
// at: the day whose board it is entered on, if any.
std::optional<int64_t> dailyBoardDay(int64_t submittedSeconds, uint32_t timeOfDay);
