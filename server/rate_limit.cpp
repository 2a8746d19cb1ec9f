/*
 * Admits a submission if its address has fewer than the allowed number of admitted ones in the
 * sliding window.
 */
#include "server/rate_limit.h"

bool RateLimit::admit(const std::string& address, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Must precede the lookup below, as the sweep may erase the very entry that times refers to.
    forgetQuiet(now);
    std::deque<Clock::time_point>& times = recent_[address];
    while (!times.empty() && now - times.front() >= WINDOW)
        times.pop_front();
    if (static_cast<int>(times.size()) >= perMinute_)
        return false;
    // Refused calls are not recorded, so they do not prolong the wait.
    times.push_back(now);
    return true;
}

// At most once a window, so that the sweep costs nothing per request.
void RateLimit::forgetQuiet(Clock::time_point now) {
    if (now - lastSweep_ < WINDOW)
        return;
    lastSweep_ = now;
    std::erase_if(recent_, [&](const auto& entry) {
        return entry.second.empty() || now - entry.second.back() >= WINDOW;
    });
}
