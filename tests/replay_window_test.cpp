// A whole game in a real SDL window (the offscreen driver without a display),
// on the real clock, with key and focus events arriving at irregular times
// from another thread: recorded, dumped at the end, then replayed headless and
// in a window, both of which must end exactly where the window run did.

#include "app/dumps.h"
#include "backends/window/window_backend.h"
#include "flow/main_loop.h"
#include "replay/record_backend.h"
#include "tests/support.h"

#include <SDL.h>
#include <atomic>

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>

using namespace std::string_literals;

namespace {

std::string runDir;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void pushKey(SDL_Scancode position, SDL_Keycode symbol) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = position;
    event.key.keysym.sym = symbol;
    SDL_PushEvent(&event);
}

void pushFocus(Uint8 change) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = change;
    for (Uint32 id = 1; id <= 64; id++)
        if (SDL_GetWindowFromID(id))
            event.window.windowID = id;
    SDL_PushEvent(&event);
}

// Set by the game's own thread once a piece falls: the game's play loop,
// with nothing to do, waits for a key or the next tick.
std::atomic<bool> pieceFalls{false};

// Between the game and its machine, passing everything on: it only tells the
// player when the game is in play, however long a loaded host takes to get
// there.
class PlayWatch : public Backend {
  public:
    explicit PlayWatch(Backend* machine) : machine_(machine) {}
    int64_t now() override { return machine_->now(); }
    void sleepUntil(int64_t until, bool wakeOnKey) override {
        if (wakeOnKey && until != INT64_MAX)
            pieceFalls = true;
        machine_->sleepUntil(until, wakeOnKey);
    }
    void poll() override { machine_->poll(); }
    uint32_t secondsOfDay() override { return machine_->secondsOfDay(); }
    bool keepFiles() override { return machine_->keepFiles(); }

  private:
    Backend* machine_;
};

// Host time: how long a loaded machine may take to bring the game to play.
constexpr auto PATIENCE = std::chrono::seconds(30);

// A player in a hurry: Enter until the game is in play (the fades before it
// throw keys away, and Enter does nothing in play without bonus rows), then
// moves, turns and drops a few tens of milliseconds to a fifth of a second
// apart, the window losing the focus for a while in the middle, and the
// window closed at the end.
void play() {
    struct Key {
        SDL_Scancode position;
        SDL_Keycode symbol;
    };
    const Key keys[] = {{SDL_SCANCODE_LEFT, SDLK_LEFT}, {SDL_SCANCODE_RIGHT, SDLK_RIGHT},
                        {SDL_SCANCODE_KP_5, SDLK_KP_5}, {SDL_SCANCODE_SPACE, SDLK_SPACE},
                        {SDL_SCANCODE_DOWN, SDLK_DOWN}, {SDL_SCANCODE_LEFT, SDLK_LEFT},
                        {SDL_SCANCODE_LEFT, SDLK_LEFT}};
    std::mt19937 random(2024);
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!pieceFalls) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fputs("the game did not start at Enter\n", stderr);
            std::_Exit(3);
        }
        pushKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        sleepMs(100);
    }
    for (int i = 0; i < 24; i++) {
        sleepMs(15 + random() % 200);
        const Key& key = keys[random() % std::size(keys)];
        pushKey(key.position, key.symbol);
        if (i == 10) {
            pushFocus(SDL_WINDOWEVENT_FOCUS_LOST);
            sleepMs(150 + random() % 150);
            pushFocus(SDL_WINDOWEVENT_FOCUS_GAINED);
        }
    }
    sleepMs(100 + random() % 100);
    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
    sleepMs(5000);
    std::fputs("the game did not end when its window was closed\n", stderr);
    std::_Exit(3);
}

[[noreturn]] void playInTheWindow() {
    std::string error;
    Backend* window = createWindowBackend({}, error);
    if (!window) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        std::exit(3);
    }
    Backend* recorder =
        createRecordingBackend(window, {runDir + "/window.kpr", KAPLIX_VERSION, {}, ""}, error);
    if (!recorder) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(3);
    }
    useBackend(new PlayWatch(recorder));
    setFileDirectory(runDir + "/files");
    setDataDirectories({KAPLIX_PICTURE_DIR});
    setEndHandler([](EndReason reason) {
        endRecording(reason);
        std::string why;
        if (!writeStateDump(runDir + "/window.json", reason, why) ||
            !writeScreenDump(runDir + "/window.kpx", why))
            std::fprintf(stderr, "cannot write a dump: %s\n", why.c_str());
        closeRecording();
    });
    setQuitHandler([] {
        shutDown();
        exitProgram(0);
    });
    std::thread(play).detach();
    initialiseGlobals();
    runGame();
    std::exit(4);
}

} // namespace

TEST(WindowReplay, AWindowRunReplaysHeadlessAndInAWindowToTheSameEnd) {
    // A forked child would inherit an OpenGL driver whose threads are gone:
    // the child runs the test afresh, and finds the directory made here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* given = std::getenv("KAPLIX_WINDOW_RUN_DIR");
    runDir = given ? given : temporaryDirectory();
    if (!given) {
        setenv("KAPLIX_WINDOW_RUN_DIR", runDir.c_str(), 1);
        std::filesystem::create_directory(runDir + "/files");
        // Level 3 with Quick Fade off, and a record out of reach.
        writeFile(runDir + "/files/KAPLIX.CFG", "\0\1\0\3"s);
        writeFile(runDir + "/files/KAPLIX.HIS", "WIN\x9f\x86\x01\0"s);
    }
    EXPECT_EXIT(playInTheWindow(), ::testing::ExitedWithCode(0), "");

    std::string played = readFile(runDir + "/window.json");
    ASSERT_FALSE(played.empty());
    nlohmann::json state = nlohmann::json::parse(played);
    std::string screen = readFile(runDir + "/window.kpx");
    EXPECT_EQ(state["end"], "exit");
    EXPECT_EQ(state["startLevel"], 3);
    EXPECT_GT(state["score"].get<int>(), 0) << "the drops reached the game";
    EXPECT_GT(state["ms"].get<int>(), 2000);

    HeadlessRun headless = replayKaplix(runDir + "/window.kpr");
    EXPECT_EQ(headless.status, 0) << headless.errors;
    EXPECT_EQ(headless.errors, "");
    EXPECT_EQ(headless.state, state);
    EXPECT_EQ(std::string(headless.screen.begin(), headless.screen.end()), screen);

    std::string windowed = runDir + "/replayed.json";
    std::string command = "SDL_VIDEODRIVER=offscreen "s + KAPLIX_BINARY + " --replay " + runDir +
                          "/window.kpr --dump-state " + windowed + " 2>" + runDir +
                          "/replay-errors.txt </dev/null";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << readFile(runDir + "/replay-errors.txt");
    EXPECT_EQ(nlohmann::json::parse(readFile(windowed)), state);
}
