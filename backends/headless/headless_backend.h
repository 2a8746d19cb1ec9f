// The backend of the tests, the replays and the benchmarks: a virtual clock
// that moves only while the game waits, fed by a key script. The same setup
// gives the same run, byte for byte.
#pragma once

#include "machine/backend.h"

#include <cstdint>
#include <vector>

struct ScriptedKey {
    int64_t ns; // when the press reaches the keyboard buffer
    KeyPress press;
    bool quit = false; // not a press: the window closed, as a signal would too
};
struct HeadlessSetup {
    std::vector<ScriptedKey> keys; // in time order
    int64_t endNs;                 // the run stops when the clock gets there
    uint32_t timeOfDay;            // seconds at the start of the run
};
Backend* createHeadlessBackend(const HeadlessSetup& setup);
