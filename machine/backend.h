// The two halves of the machine layer. machine.cpp keeps what every machine
// has (the keyboard buffer, the retrace and tick rhythm, the display state);
// a backend supplies a clock, a way to wait, and the host's input and screen:
// window_backend.cpp (SDL2) for players, headless_backend.cpp (a virtual
// clock and a key script) for tests, replays and benchmarks, and
// browser_backend.cpp (a web page) in the WebAssembly build.
//
// The app starts exactly one backend before the game's first machine call.
#pragma once

#include "machine/key_bindings.h"
#include "machine/machine.h"

#include <cstddef>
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
    // After a saved file was put in place: makes the player's files last
    // where this backend keeps them. False when they could not be kept; the
    // ones kept before are then still there.
    virtual bool keepFiles() { return true; }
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
// Sees every press a backend pushes, before the buffer; a hook that returns
// false keeps the press from the game. Recordings and replays set it.
using KeyHook = bool (*)(KeyPress press);
void setKeyHook(KeyHook hook);

// A window close, SIGINT or SIGTERM: the machine layer runs the quit handler
// at the next machine call, from wherever the game is.
void requestQuit();
bool quitRequested();
// For a backend whose host is gone mid-call (the display connection broke):
// runs the quit handler at once, from right there. Returns only if a quit is
// already under way.
void quitNow();

// Start-up, called once by the app (and by the tests before each run): the
// machine starts as if just switched on, with no handlers.
void useBackend(Backend* backend);
// Files are created in the player's directory and looked up there first, then
// in the data directories in order (the pictures that come with the game).
// Setting the player's directory removes the temporary files that saves
// killed midway left in it.
void setFileDirectory(const std::string& directory);
void setDataDirectories(const std::vector<std::string>& directories);
bool isDirectory(const std::string& path);
// The files named on the command line. readRegularFile reads a regular file
// (or a link to one) of at most limit bytes whole; canBeWrittenAsFile accepts
// a path with nothing there yet or a regular file. Either is false with the
// reason, naming the path, in error. Nothing here ever waits on a FIFO or a
// device.
bool readRegularFile(const std::string& path, size_t limit, std::string& bytes, std::string& error);
bool canBeWrittenAsFile(const std::string& path, std::string& error);
// Makes the directory and any missing parents; false, with errno set, when
// the path cannot be a directory.
bool ensureDirectory(const std::string& path);
// Recordings: sees the whole of each file the game opens in the player's
// directory (up to PLAYER_FILE_LIMIT bytes), as it is opened, unless the run
// last read or wrote just those bytes there.
constexpr int PLAYER_FILE_LIMIT = 65536;
using PlayerFileObserver = void (*)(const std::string& name, const std::string& bytes);
void setPlayerFileObserver(PlayerFileObserver observer);
// Replays: the player's directory is never touched; it seems to hold exactly
// these files, and saves go only to them. The data directories still serve
// the pictures.
struct PlayerFile {
    std::string name;
    std::string bytes;
};
void usePlayerFiles(const std::vector<PlayerFile>& files);
// Replays, at the point where the recorded run read this file as another game
// had changed it.
void updatePlayerFile(const PlayerFile& file);
std::string executableDirectory(); // empty when it cannot be told
using QuitHandler = void (*)();
void setQuitHandler(QuitHandler handler); // the game's shutdown; must not return
// ReplayStopped: a replay ended before its recording did (cut short, out of
// step, or stopped by the viewer).
enum class EndReason { Exit, EndTime, ReplayStopped };
using EndHandler = void (*)(EndReason reason);
void setEndHandler(EndHandler handler); // runs once just before the process ends

// Ends the process at once through the end handler.
[[noreturn]] void endRun(EndReason reason, int status);

// Called by the file services once a saved file is in place.
bool keepPlayerFiles();
// Set by the page's backend, whose storage its tabs share: called by the
// file services before a player file is read or a save begins, it makes the
// player's files those the browser keeps now, which another tab may have
// changed.
using FileRefresher = void (*)();
void setFileRefresher(FileRefresher refresher);

// The page hidden or left: a backend calls storeNow from inside one of its
// waits, and the game's store handler saves what the end of the run would,
// the run going on. The recorder notes the call in which it ran, and a
// replay stores at that same call. A store asked for while the quit handler
// or another store runs is none.
using StoreHandler = void (*)();
void setStoreHandler(StoreHandler handler);
void storeNow();
int storesRun(); // for the recorder: how many stores have run so far
bool storing();  // whether one is running now

// For dumps and tests.
int64_t machineNanoseconds();
// For the tests of the file services: called at each step of a read or a
// save with the path of the file (the old file's, for a save). Returning an errno makes a step that
// can fail (all but the two that say "done") fail as if the system had refused it; the hook may
// also end the process there, as a kill would.
enum class FileStep {
    Opening,  // a file about to be opened for reading
    Reading,  // before each read of it
    Creating, // a save about to create its temporary file
    Created,  // done: the temporary file is there, empty
    Writing,  // before each write into it
    Flushing, // everything written, about to be flushed to disk
    Renaming, // flushed, about to replace the old file
    Renamed,  // done: the new file is in place
};
using FileStepHook = int (*)(FileStep step, const std::string& path);
void setFileStepHook(FileStepHook hook); // nullptr: no faults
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
// For the benchmark: how the window reaches the screen ("surface" or
// "texture"), and when the last present ended (steady clock, nanoseconds
// since its epoch).
const char* windowPresentationPath();
int64_t windowLastPresentNs();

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

// Only in the WebAssembly build.
struct BrowserSetup {
    bool fixedTimeOfDay = false; // else the page's local time
    uint32_t timeOfDay = 0;      // seconds at the start of the run
};
Backend* createBrowserBackend(const BrowserSetup& setup);

// Wraps any backend and writes what the game observes through it to a
// recording file (docs/replay-format.md), as the run goes. The end handler
// calls endRecording before it reads the clock for the dumps, then
// closeRecording.
struct RecordSetup {
    std::string path;
    std::string programVersion;
    std::vector<std::string> arguments;
};
Backend* createRecordingBackend(Backend* inner, const RecordSetup& setup, std::string& error);
void endRecording(EndReason reason);
void closeRecording();
// For a hook that looks at a recorded run from outside the game, between two
// of its backend calls (the page's test hook). Starting a look writes out all
// that is recorded so far, a cut file that replays to this point; during the
// look, clock reads get the game's last one and are not recorded, so looking
// changes neither the run nor its recording.
void lookAtRecording(bool looking);

// Gives the game what a recording holds instead of the machine's input. With
// a window to pace it, it keeps the recorded pace and shows the run, the
// player's keys go nowhere, and Esc or closing the window stops it; without,
// it runs as fast as it can. The end handler calls replayGameEnded before it
// reads the clock for the dumps. loadReplay reads and checks the file before
// any backend starts: false, with a message in error, when it cannot be used
// at all. pace is the window, or nullptr.
struct ReplaySetup {
    std::string path;
    std::string programVersion; // ours: a recording of another warns
};
bool loadReplay(const ReplaySetup& setup, std::string& error);
Backend* createReplayBackend(Backend* pace);
void replayGameEnded();
