#include "machine/key_repeat.h"

// A late look repeats once, not the repeats it missed, as a keyboard does
// not make up the presses of a stall.
bool KeyRepeat::due(int64_t ns) {
    if (ns < next_)
        return false;
    next_ += interval_;
    if (next_ <= ns)
        next_ = ns + interval_;
    return true;
}
