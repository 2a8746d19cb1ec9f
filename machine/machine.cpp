// What every machine has, whichever backend runs it: the display state, the
// keyboard buffer, the retrace and tick rhythm, and the quit and end paths.

#include "machine/backend.h"
#include "machine/host_files.h"
#include "machine/page_prefault.h"
#include "machine/run.h"
#include "machine/test_hooks.h"
#include "machine/text_screen.h"
#include "machine/timing.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

uint8_t FrameBuffer[FRAME_BUFFER_SIZE];
uint8_t displayPalette[PALETTE_BYTES];
bool textMode = true;
bool anyKeyPrompt = false;
Awaiting awaiting = Awaiting::Nothing;

namespace {

Backend* backend = nullptr;
QuitHandler quitHandler = nullptr;
StoreHandler storeHandler = nullptr;
int storeCount = 0;
bool storeRunning = false;
UploadObserver uploadObserver = nullptr;
KeyHook keyHook = nullptr;
EndHandler endHandler = nullptr;

KeyPress keyBuffer[KEY_BUFFER_SIZE];
int keyHead = 0;
int keyCount = 0;

// The signal that asked for the quit, or 0.
volatile std::sig_atomic_t quitSignalled = 0;
// A run ended by a signal reports it as a shell does, 128 and the signal's
// number, once the shutdown has saved and the dumps are written: a script
// that killed a run must not take it for one that finished.
constexpr int SIGNALLED_STATUS_BASE = 128;
bool quitAsked = false;
bool quitting = false;

constexpr KeyPress ESC_PRESS = {SCAN_ESC, CHARACTER_ESC};

// The play loop polls the keyboard and the clock as fast as it can. A pass
// that found no key, read the clock once and saw the same tick as before will
// be repeated exactly until a key or a tick arrives, so the backend may wait
// for either instead of spinning. Any other call breaks the pattern.
bool lastPollEmpty = false;
int clockReadsSincePoll = 0;
bool otherCallSincePoll = true;
int64_t lastTickRead = -1;

void onSignal(int signal) {
    quitSignalled = signal;
}

// Every machine call starts here: input is taken in, the screen is shown if a
// refresh passed, and a requested quit runs the game's shutdown.
void service() {
    backend->poll();
    if (quitSignalled)
        quitAsked = true;
    if (quitAsked && !quitting) {
        quitting = true;
        if (quitHandler)
            quitHandler();
        endRun(EndReason::Exit, 0);
    }
}

void enterCall() {
    service();
    otherCallSincePoll = true;
}

} // namespace

// A new backend is a machine just switched on: nothing of an earlier run in
// the same process (the tests start many) carries over.
void useBackend(Backend* chosen) {
    backend = chosen;
    quitHandler = nullptr;
    storeHandler = nullptr;
    storeCount = 0;
    storeRunning = false;
    uploadObserver = nullptr;
    endHandler = nullptr;
    keyHead = keyCount = 0;
    quitSignalled = 0;
    quitAsked = quitting = false;
    lastPollEmpty = false;
    clockReadsSincePoll = 0;
    otherCallSincePoll = true;
    lastTickRead = -1;
    prefaultGlobals();
    std::memset(FrameBuffer, 0, sizeof FrameBuffer);
    std::memset(displayPalette, 0, sizeof displayPalette);
    textMode = true;
    anyKeyPrompt = false;
    awaiting = Awaiting::Nothing;
    resetTextScreen();
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // A closed terminal or an SSH session that ends saves as a quit does;
    // a game started under nohup was asked to outlive its terminal.
    if (std::signal(SIGHUP, onSignal) == SIG_IGN)
        std::signal(SIGHUP, SIG_IGN);
    // A terminal or display that went away must fail a write, not end the
    // game before it has saved.
    std::signal(SIGPIPE, SIG_IGN);
    // Beyond a file-size limit a write must fail as a full disk does, with
    // the old file kept and a message, not kill the game in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
}

void setQuitHandler(QuitHandler handler) {
    quitHandler = handler;
}
void setStoreHandler(StoreHandler handler) {
    storeHandler = handler;
}

void storeNow() {
    if (!storeHandler || storeRunning || quitting)
        return;
    storeRunning = true;
    storeHandler();
    storeRunning = false;
    storeCount++;
}

int storesRun() {
    return storeCount;
}

bool storing() {
    return storeRunning;
}

void setEndHandler(EndHandler handler) {
    endHandler = handler;
}

void requestQuit() {
    quitAsked = true;
}
bool quitRequested() {
    return quitAsked || quitSignalled;
}

void quitNow() {
    quitAsked = true;
    service();
}

void endRun(EndReason reason, int status) {
    EndHandler handler = endHandler;
    endHandler = nullptr;
    if (handler)
        handler(reason);
    std::fflush(nullptr);
    if (quitSignalled && status == 0)
        status = SIGNALLED_STATUS_BASE + quitSignalled;
    if (backend && !backend->needsExitHandlers())
        _exit(status);
    std::exit(status);
}

void exitProgram(int code) {
    endRun(EndReason::Exit, code);
}

bool keepPlayerFiles() {
    return !backend || backend->keepFiles();
}

int64_t machineNanoseconds() {
    return backend->now();
}

void setGraphicsMode() {
    enterCall();
    std::memset(FrameBuffer, 0, sizeof FrameBuffer);
    std::memset(displayPalette, 0, sizeof displayPalette);
    textMode = false;
}

void setTextMode() {
    enterCall();
    resetTextScreen();
    textMode = true;
}

void uploadPalette(const uint8_t* palette) {
    enterCall();
    std::memcpy(displayPalette, palette, PALETTE_BYTES);
    if (uploadObserver)
        uploadObserver(displayPalette);
}

void setUploadObserver(UploadObserver observer) {
    uploadObserver = observer;
}

void readPalette(uint8_t* palette) {
    enterCall();
    std::memcpy(palette, displayPalette, PALETTE_BYTES);
}

void waitRetraceStart() {
    enterCall();
    int64_t t = backend->now();
    if (!inRetrace(t))
        backend->sleepUntil(refreshStart(refreshIndex(t) + 1), false);
    service();
}

void waitRetraceEnd() {
    enterCall();
    int64_t t = backend->now();
    if (inRetrace(t))
        backend->sleepUntil(retraceEnd(refreshIndex(t)), false);
    service();
}

void waitWholeRetrace() {
    waitRetraceStart();
    waitRetraceEnd();
}

void promptForAnyKey() {
    anyKeyPrompt = true;
}

void awaitFromPlayer(Awaiting what) {
    awaiting = what;
}

void waitNextRetrace() {
    waitRetraceEnd();
    waitRetraceStart();
}

void setKeyHook(KeyHook hook) {
    keyHook = hook;
}

void pushKeyPress(KeyPress press) {
    if (keyHook && !keyHook(press))
        return;
    if (keyCount == KEY_BUFFER_SIZE)
        return;
    keyBuffer[(keyHead + keyCount) % KEY_BUFFER_SIZE] = press;
    keyCount++;
}

int keysPendingCount() {
    return keyCount;
}

bool keyPending() {
    service();
    bool idlePass = lastPollEmpty && !otherCallSincePoll && clockReadsSincePoll == 1 &&
                    keyCount == 0 && tickCount(backend->now()) == lastTickRead;
    if (idlePass) {
        backend->sleepUntil(tickStart(lastTickRead + 1), true);
        service();
    }
    lastPollEmpty = keyCount == 0;
    otherCallSincePoll = false;
    clockReadsSincePoll = 0;
    return keyCount > 0 || quitting;
}

KeyPress readKey() {
    enterCall();
    while (keyCount == 0) {
        if (quitting)
            return ESC_PRESS;
        backend->sleepUntil(INT64_MAX, true);
        service();
    }
    KeyPress press = keyBuffer[keyHead];
    keyHead = (keyHead + 1) % KEY_BUFFER_SIZE;
    keyCount--;
    return press;
}

void flushKeys() {
    enterCall();
    keyCount = 0;
}

uint32_t ticksSinceStart() {
    service();
    lastTickRead = tickCount(backend->now());
    clockReadsSincePoll++;
    return static_cast<uint32_t>(lastTickRead);
}

uint32_t timeOfDay() {
    enterCall();
    return backend->secondsOfDay();
}
