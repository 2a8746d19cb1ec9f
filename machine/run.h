// The app's hold on the machine: which backend runs it, what a quit runs and
// what happens just before the process ends. Called by the app's start-up
// (and by the tests before each run), never by the game.
#pragma once

#include "machine/backend.h"

#include <cstdint>
#include <string>

// The machine starts as if just switched on, with no handlers.
void useBackend(Backend* backend);

using QuitHandler = void (*)();
void setQuitHandler(QuitHandler handler); // the game's shutdown; must not return
// What the game stores when its backend asks (machine/backend.h, storeNow).
using StoreHandler = void (*)();
void setStoreHandler(StoreHandler handler);
// ReplayStopped: a replay ended before its recording did (cut short, out of
// step, or stopped by the viewer).
enum class EndReason { Exit, EndTime, ReplayStopped };
using EndHandler = void (*)(EndReason reason);
void setEndHandler(EndHandler handler); // runs once just before the process ends

// Ends the process at once through the end handler; the exit handlers run
// unless the backend needs none (machine/backend.h).
[[noreturn]] void endRun(EndReason reason, int status);

// The machine's clock, for the dumps and the tests.
int64_t machineNanoseconds();

std::string executableDirectory(); // empty when it cannot be told
