// A held key's repeat as a desktop keyboard's typematic goes: the press, again
// after half a second, then thirty times a second. The window repeats held
// pad directions and bound keys by it, the page its turn key, each on its
// own clock, so that a key the host never repeats (a Ctrl) still does.
#pragma once

#include "machine/timing.h"

#include <cstdint>

constexpr int64_t REPEAT_DELAY_NS = 500 * NS_PER_MS;
constexpr int64_t REPEAT_INTERVAL_NS = NS_PER_SECOND / 30;

class KeyRepeat {
  public:
    // Called at the first press, ns on the caller's clock.
    void start(int64_t ns) { next_ = ns + REPEAT_DELAY_NS; }
    // Called at every look at the input while the key is held: true when a
    // repeat is due.
    bool due(int64_t ns);
    // When the next repeat is due, for a wait that must end for it.
    int64_t next() const { return next_; }

  private:
    int64_t next_ = 0;
};
