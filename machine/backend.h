// The two halves of the machine layer. machine.cpp keeps what every machine
// has (the keyboard buffer, the retrace and tick rhythm, the display state);
// a backend supplies a clock, a way to wait, and the host's input and screen:
// window_backend.cpp (SDL2) for players, headless_backend.cpp (a virtual
// clock and a key script) for tests, replays and benchmarks.
//
// The app starts exactly one backend before the game's first machine call.
#pragma once

#include "machine/key_bindings.h"
#include "machine/machine.h"

#include <cstdint>
#include <string>
#include <vector>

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
};

// Shared display state, read by the backends when they show a frame.
extern uint8_t displayPalette[PALETTE_BYTES];
extern bool textMode;
// The text screen's characters, row by row, as printText left them.
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
extern char textPage[TEXT_ROWS][TEXT_COLUMNS];

// Called by a backend for each host key press; dropped when the buffer of
// KEY_BUFFER_SIZE presses is full, as on the real machine.
constexpr int KEY_BUFFER_SIZE = 15;
void pushKeyPress(KeyPress press);
int keysPendingCount();

// A window close, SIGINT or SIGTERM: the machine layer runs the quit handler
// at the next machine call, from wherever the game is.
void requestQuit();
bool quitRequested();

// Start-up, called once by the app (and by the tests before each run): the
// machine starts as if just switched on, with no handlers.
void useBackend(Backend* backend);
// Files are created in the player's directory and looked up there first, then
// in the data directories in order (the pictures that come with the game).
void setFileDirectory(const std::string& directory);
void setDataDirectories(const std::vector<std::string>& directories);
bool isDirectory(const std::string& path);
// Makes the directory and any missing parents; false, with errno set, when
// the path cannot be a directory.
bool ensureDirectory(const std::string& path);
std::string executableDirectory(); // empty when it cannot be told
using QuitHandler = void (*)();
void setQuitHandler(QuitHandler handler); // the game's shutdown; must not return
enum class EndReason { Exit, EndTime };
using EndHandler = void (*)(EndReason reason);
void setEndHandler(EndHandler handler); // runs once just before the process ends

// Ends the process at once through the end handler.
[[noreturn]] void endRun(EndReason reason, int status);

// For dumps and tests.
int64_t machineNanoseconds();
// Sees every palette upload as it happens, for the tests of the fades.
using UploadObserver = void (*)(const uint8_t* palette);
void setUploadObserver(UploadObserver observer);

// The backends. Each returns nullptr and says why in error when it cannot run.
// The window backend's own settings, from the config file and the command line.
constexpr int MINIMUM_WINDOW_WIDTH = 320; // smaller, the picture would lose rows
constexpr int MINIMUM_WINDOW_HEIGHT = 240;
struct WindowSetup {
    bool fullscreen = false;
    // Each pixel shown as 3 x 3.6 dots.
    int width = 960;
    int height = 720;
    bool pauseOnFocusLoss = true;
    bool reducedFlashing = false; // see flash_limiter.h
    bool gamepad = true;
    std::vector<KeyBinding> bindings; // see key_bindings.h
};
Backend* createWindowBackend(const WindowSetup& setup, std::string& error);
// The window's pixels as last shown (ARGB, row-major), for the window tests.
bool readWindowPixels(std::vector<uint32_t>& pixels, int& width, int& height);

struct ScriptedKey {
    int64_t ns; // when the press reaches the keyboard buffer
    KeyPress press;
};
struct HeadlessSetup {
    std::vector<ScriptedKey> keys; // in time order
    int64_t endNs;                 // the run stops when the clock gets there
    uint32_t timeOfDay;            // seconds at the start of the run
};
Backend* createHeadlessBackend(const HeadlessSetup& setup);
