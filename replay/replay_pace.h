// How a replay shown to a viewer maps the recorded run's clock onto the
// viewer's: at the recorded pace, a whole number of times as fast, or held.
// The run reaches a time of its own only once the viewer's clock has reached
// the time due for it; a change of speed or a hold starts from where the run
// stands, so the run never jumps. At the start both clocks are one.
#pragma once

#include <cstdint>

class ReplayPace {
  public:
    // The viewer's time at which the run's time is due; INT64_MAX while held.
    int64_t due(int64_t runNs) const;
    // From the viewer's time viewerNs on, the run goes speed times as fast;
    // it has reached runNs at the most.
    void setSpeed(int speed, int64_t viewerNs, int64_t runNs);
    void hold(bool held, int64_t viewerNs, int64_t runNs);
    int speed() const { return speed_; }
    bool held() const { return held_; }

  private:
    void startFrom(int64_t viewerNs, int64_t runNs);

    int64_t viewerFrom_ = 0;
    int64_t runFrom_ = 0;
    int speed_ = 1;
    bool held_ = false;
};
