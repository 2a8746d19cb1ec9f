// The daily challenge: every game of a UTC day's challenge starts at the same
// time of day, which seeds its pieces, so each player of that day gets the
// same pieces. The time of day is a fixed function of the date:
//
//   S = (D x 7919) mod 86400, D the number of days since 1970-01-01 (UTC).
//
// Shared by kaplix --daily, which starts its games at today's S, and by the
// scores server, which enters such games on that day's board.
#pragma once

#include <cstdint>

constexpr int64_t SECONDS_PER_DAY = 86400;

int64_t dayNumber(int64_t unixSeconds);
uint32_t dailyTimeOfDay(int64_t day);
// The S of the UTC day it is now.
uint32_t todaysTimeOfDay();
