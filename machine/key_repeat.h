// A held key's repeat as a desktop keyboard's typematic goes: the press,
// again after a delay, then at an interval, by default after half a second
// and then thirty times a second; the window takes the desktop's own where it
// can tell them. The window repeats held pad directions and bound keys by it,
// the page its turn key, each on its own clock, so that a key the host never
// repeats (a Ctrl) still does.
#pragma once

#include "machine/timing.h"

#include <cstdint>

struct RepeatSchedule {
    int64_t delayNs = 500 * NS_PER_MS;
    int64_t intervalNs = NS_PER_SECOND / 30;
};
constexpr int64_t REPEAT_DELAY_NS = RepeatSchedule{}.delayNs;
constexpr int64_t REPEAT_INTERVAL_NS = RepeatSchedule{}.intervalNs;

class KeyRepeat {
  public:
    // Called at the first press, ns on the caller's clock.
    void start(int64_t ns, RepeatSchedule schedule = {}) {
        interval_ = schedule.intervalNs;
        next_ = ns + schedule.delayNs;
    }
    // Called at every look at the input while the key is held: true when a
    // repeat is due.
    bool due(int64_t ns);
    // When the next repeat is due, for a wait that must end for it.
    int64_t next() const { return next_; }

  private:
    int64_t next_ = 0;
    int64_t interval_ = REPEAT_INTERVAL_NS;
};
