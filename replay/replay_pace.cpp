/*
 * Keeps one anchor, a viewer time paired with a run time, and counts due times from it at the
 * current speed.
 */
#include "replay/replay_pace.h"

#include <algorithm>

int64_t ReplayPace::due(int64_t runNs) const {
    if (held_)
        return INT64_MAX;
    int64_t ahead = runNs - runFrom_;
    // Rounded up: the viewer's clock at the due time has the run's time reached.
    return viewerFrom_ + (ahead > 0 ? (ahead + speed_ - 1) / speed_ : ahead / speed_);
}

void ReplayPace::startFrom(int64_t viewerNs, int64_t runNs) {
    int64_t stands = runFrom_;
    if (!held_ && viewerNs > viewerFrom_)
        stands = runFrom_ + (viewerNs - viewerFrom_) * speed_;
    runFrom_ = std::min(stands, runNs);
    viewerFrom_ = viewerNs;
}

void ReplayPace::setSpeed(int speed, int64_t viewerNs, int64_t runNs) {
    // Comes first: the time since the last anchor passed at the old speed, so 10 ns at speed 2
    // still count as 20.
    startFrom(viewerNs, runNs);
    speed_ = speed;
}

void ReplayPace::hold(bool held, int64_t viewerNs, int64_t runNs) {
    startFrom(viewerNs, runNs);
    held_ = held;
}
