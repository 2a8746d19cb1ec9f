// The contract between the machine and its backends. machine.cpp keeps what
// every machine has (the keyboard buffer, the retrace and tick rhythm, the
// display state); a backend supplies a clock, a way to wait, and the host's
// input and screen. The backends live in backends/ (a window, a web page, a
// virtual clock) and replay/ (a recorder over any backend, a replayer).
//
// The app starts exactly one backend (machine/run.h) before the game's first
// machine call.
#pragma once

#include "machine/machine.h"

#include <cstdint>

class Backend {
  public:
    virtual ~Backend() = default;
    // Nanoseconds since the program started; never runs backwards.
    virtual int64_t now() = 0;
    // Waits until now() >= until, taking host input into the keyboard buffer
    // meanwhile. With wakeOnKey it returns as soon as a press is buffered. It
    // also returns early once a quit was requested.
    virtual void sleepUntil(int64_t until, bool wakeOnKey) = 0;
    // Takes in the input that has arrived and shows the screen if a refresh
    // passed since the last look; never waits.
    virtual void poll() = 0;
    // Local time of day in whole seconds.
    virtual uint32_t secondsOfDay() = 0;
    // After a saved file was put in place: makes the player's files last
    // where this backend keeps them. False when they could not be kept; the
    // ones kept before are then still there.
    virtual bool keepFiles() { return true; }
    // For a backend that shows a replay, at its start and at each change of
    // the viewer's controls: held (shown as its own pause is) and how many
    // times the recorded pace it goes. The keys are then the viewer's, whose
    // held keys do not repeat. Drawn over the picture only, never part of
    // the game's screen, the dumps or a screenshot.
    virtual void showReplay(bool /*held*/, int /*speed*/) {}
    // Whether the end of the run must go through the exit handlers: a window
    // or a page to give back. A backend that holds nothing of the host's
    // lets the process leave at once once its output is flushed, skipping the
    // libraries' destructors, a fifth to a third of a short replay's time.
    virtual bool needsExitHandlers() { return true; }
};

// Shared display state, read by the backends when they show a frame.
extern uint8_t displayPalette[PALETTE_BYTES];
extern bool textMode;
// Set by promptForAnyKey, until the machine starts again.
extern bool anyKeyPrompt;
// Set by awaitFromPlayer, Nothing when the machine starts.
extern Awaiting awaiting;
// The text screen's characters, row by row, as printText left them.
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
extern char textPage[TEXT_ROWS][TEXT_COLUMNS];

// Called by a backend for each host key press; dropped when the buffer of
// KEY_BUFFER_SIZE presses is full, as on the real machine.
constexpr int KEY_BUFFER_SIZE = 15;
void pushKeyPress(KeyPress press);
int keysPendingCount();
// Sees every press a backend pushes, before the buffer; a hook that returns
// false keeps the press from the game. Recordings and replays set it.
using KeyHook = bool (*)(KeyPress press);
void setKeyHook(KeyHook hook);

// A window close, SIGINT, SIGTERM or SIGHUP: the machine layer runs the quit handler
// at the next machine call, from wherever the game is.
void requestQuit();
bool quitRequested();
// For a backend whose host is gone mid-call (the display connection broke):
// runs the quit handler at once, from right there. Returns only if a quit is
// already under way.
void quitNow();

// Set by the page's backend, whose storage its tabs share: called by the
// file services before a player file is read or a save begins, it makes the
// player's files those the browser keeps now, which another tab may have
// changed.
using FileRefresher = void (*)();
void setFileRefresher(FileRefresher refresher);

// The page hidden or left: a backend calls storeNow from inside one of its
// waits, and the game's store handler (machine/run.h) saves what the end of
// the run would, the run going on. The recorder notes the call in which it
// ran, and a replay stores at that same call. A store asked for while the
// quit handler or another store runs is none.
void storeNow();
int storesRun(); // for the recorder: how many stores have run so far
bool storing();  // whether one is running now
