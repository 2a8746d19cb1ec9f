// Submissions per client address: at most N in any minute. Each address
// keeps the times of its last N submissions; addresses quiet for a minute
// are forgotten, so the table stays as small as the last minute's clients.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimit {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds WINDOW{60};

    explicit RateLimit(int perMinute) : perMinute_(perMinute) {}
    // Called by the submission handler before anything else: false when
    // this address has used its submissions of the last minute.
    bool admit(const std::string& address, Clock::time_point now = Clock::now());

  private:
    void forgetQuiet(Clock::time_point now);
    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> recent_;
    Clock::time_point lastSweep_{};
};
