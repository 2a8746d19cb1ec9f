/*
 * Keeps one entry for each held key with its own repeat, which repeatHeldKeys turns into presses
 * and nextKeyRepeat searches for the earliest due time.
 */
#include "backends/window/window_held_keys.h"

#include "machine/backend.h"
#include "machine/key_repeat.h"

#include <algorithm>
#include <vector>

namespace {

struct HeldKey {
    int scancode;
    KeyPress press;
    KeyRepeat repeat;
};

std::vector<HeldKey> heldKeys;
RepeatSchedule schedule;

} // namespace

void repeatOnSchedule(RepeatSchedule desktops) {
    schedule = desktops;
}

RepeatSchedule heldKeySchedule() {
    return schedule;
}

// Starts only the repeat; the first press is not pushed here.
void holdKey(int scancode, KeyPress press, int64_t ns) {
    // Dropping any earlier entry keeps a scancode from being listed twice, which would double its
    // repeats.
    letGoKey(scancode);
    HeldKey held{scancode, press, {}};
    held.repeat.start(ns, schedule);
    heldKeys.push_back(held);
}

void letGoKey(int scancode) {
    std::erase_if(heldKeys, [scancode](const HeldKey& held) { return held.scancode == scancode; });
}

void letGoAllKeys() {
    heldKeys.clear();
}

void repeatHeldKeys(int64_t ns) {
    for (HeldKey& held : heldKeys)
        if (held.repeat.due(ns))
            pushKeyPress(held.press);
}

int64_t nextKeyRepeat() {
    int64_t next = INT64_MAX;
    for (const HeldKey& held : heldKeys)
        next = std::min(next, held.repeat.next());
    return next;
}
