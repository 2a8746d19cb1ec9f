// A viewer's controls over a replay in a real SDL window (the offscreen
// driver), the window on a virtual clock: the viewer's keys arrive as SDL
// events at counted refreshes of the window, and each refresh notes how far
// the run's clock had got and what the window showed. Each replay runs in a
// child process, as the program would run it.

#include "app/dumps.h"
#include "backends/window/window_present.h"
#include "flow/main_loop.h"
#include "machine/restart.h"
#include "replay/replay_backend.h"
#include "tests/flash_count.h"
#include "tests/support.h"
#include "tests/window_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string RECORDING = KAPLIX_GOLDEN_DIR "/four-row-clears.kpr";

struct Control {
    int64_t refresh; // of the window
    SDL_Scancode position;
    SDL_Keycode symbol;
    bool repeat = false; // the key held down
};

std::string runDir;

// What the window showed at a refresh, beside the game's screen then.
struct Look {
    double light = 0; // of the window's picture, the game's screen's being 1
    int ink = 0;      // white dots in the band a caption takes at the top
};

double lightOf(const std::vector<uint32_t>& pixels) {
    double sum = 0;
    for (uint32_t colour : pixels)
        sum += ((colour >> 16) & 255) + ((colour >> 8) & 255) + (colour & 255);
    return sum / static_cast<double>(pixels.size());
}

constexpr int CAPTION_ROWS = 16; // of the smallest window's 240
// Twice the recorded run at its pace, and every hold of the tests.
constexpr int64_t LONGEST_REPLAY_REFRESHES = 4000;

// Between the replay and its window: the viewer, who presses the keys as the
// window's refreshes come, and the camera, which notes at each refresh the
// run's clock, counts the flashes of what the window shows and of what the
// game's screen holds when filming, and looks at the window at the given
// refreshes.
class Viewer : public Backend {
  public:
    Viewer(Backend* window, std::vector<Control> controls, bool filming,
           std::vector<int64_t> lookAt)
        : window_(window), controls_(std::move(controls)), filming_(filming),
          lookAt_(std::move(lookAt)) {}
    int64_t now() override {
        look();
        return window_->now();
    }
    void sleepUntil(int64_t until, bool wakeOnKey) override {
        window_->sleepUntil(until, wakeOnKey);
        look();
    }
    void poll() override {
        look();
        window_->poll();
    }
    uint32_t secondsOfDay() override { return window_->secondsOfDay(); }
    void showReplay(bool held, int speed) override { window_->showReplay(held, speed); }

    int64_t runNs = 0;          // the run's clock as the game last read it
    std::vector<int64_t> runAt; // at each refresh of the window
    FlashCount shown, game;
    std::vector<Look> looks;

  private:
    void look() {
        int64_t refresh = refreshIndex(window_->now());
        if (refresh > LONGEST_REPLAY_REFRESHES) {
            std::fputs("the replay is held for good\n", stderr);
            std::_Exit(4);
        }
        while (static_cast<int64_t>(runAt.size()) <= refresh) {
            runAt.push_back(runNs);
            bool looking = std::find(lookAt_.begin(), lookAt_.end(), refresh) != lookAt_.end();
            if (!filming_ && !looking)
                continue;
            Shown pixels = readShown();
            Frame frame = machineFrame();
            int width = 0, height = 0;
            frameColours(frame, colours_, width, height);
            if (filming_) {
                shown.show(pixels.pixels, pixels.width, pixels.height, refresh);
                game.show(colours_, width, height, refresh);
            }
            if (looking) {
                Look look{lightOf(pixels.pixels) / lightOf(colours_), 0};
                for (int y = 0; y < CAPTION_ROWS; y++)
                    for (int x = 0; x < pixels.width; x++)
                        look.ink += pixels.at(x, y) == WHITE;
                looks.push_back(look);
            }
        }
        for (; next_ < controls_.size() && controls_[next_].refresh <= refresh; next_++) {
            const Control& control = controls_[next_];
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            event.key.repeat = control.repeat;
            event.key.keysym.scancode = control.position;
            event.key.keysym.sym = control.symbol;
            SDL_PushEvent(&event);
        }
    }

    Backend* window_;
    std::vector<Control> controls_;
    size_t next_ = 0;
    bool filming_;
    std::vector<int64_t> lookAt_;
    std::vector<uint32_t> colours_;
};

Viewer* viewer = nullptr;

// Above the replay: notes each clock read of the game.
class RunClock : public Backend {
  public:
    explicit RunClock(Backend* replay) : replay_(replay) {}
    int64_t now() override { return viewer->runNs = replay_->now(); }
    void sleepUntil(int64_t until, bool wakeOnKey) override {
        replay_->sleepUntil(until, wakeOnKey);
    }
    void poll() override { replay_->poll(); }
    uint32_t secondsOfDay() override { return replay_->secondsOfDay(); }
    bool keepFiles() override { return replay_->keepFiles(); }

  private:
    Backend* replay_;
};

// The child: the replay as main runs it in a window, with the viewer's keys;
// at the end the state dump and the camera's notes go to runDir.
[[noreturn]] void replayInTheWindow(const std::vector<Control>& controls, bool filming,
                                    const std::vector<int64_t>& lookAt,
                                    const std::vector<std::string>& bindings = {}) {
    std::string error;
    if (!loadReplay({RECORDING, KAPLIX_VERSION, ""}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(3);
    }
    useVirtualWindowClock();
    WindowSetup setup;
    setup.width = MINIMUM_WINDOW_WIDTH;
    setup.height = MINIMUM_WINDOW_HEIGHT;
    setup.gamepad = false;
    for (const std::string& text : bindings) {
        KeyBinding binding;
        std::string why, part;
        if (!parseKeyBinding(text, binding, why, part)) {
            std::fprintf(stderr, "%s: %s\n", text.c_str(), why.c_str());
            std::exit(3);
        }
        setup.bindings.push_back(binding);
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Backend* window = createWindowBackend(setup, error);
    if (!window) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        std::exit(3);
    }
    viewer = new Viewer(window, controls, filming, lookAt);
    useBackend(new RunClock(createReplayBackend(viewer)));
    setDataDirectories({KAPLIX_PICTURE_DIR});
    setEndHandler([](EndReason reason) {
        replayGameEnded();
        std::string why;
        if (!writeStateDump(runDir + "/replayed.json", reason, why))
            std::fprintf(stderr, "cannot write the dump: %s\n", why.c_str());
        std::ofstream notes(runDir + "/notes.txt");
        notes << viewer->shown.flashes() << ' ' << viewer->game.flashes() << '\n';
        notes << viewer->looks.size() << '\n';
        for (const Look& look : viewer->looks)
            notes << look.light << ' ' << look.ink << '\n';
        for (int64_t ns : viewer->runAt)
            notes << ns << '\n';
    });
    setQuitHandler(quitGame);
    setStoreHandler(storeGame);
    initialiseGlobals();
    runGame();
}

struct Replayed {
    nlohmann::json state;
    std::vector<int64_t> runAt; // the run's clock at each refresh of the window
    int shownFlashes = 0;       // the most in a second, on the window
    int gameFlashes = 0;        // and on the game's screen at the same refreshes
    std::vector<Look> looks;
};

class ReplayControls : public ::testing::Test {
  protected:
    void SetUp() override {
        // A forked child would inherit an OpenGL driver whose threads are
        // gone: the child runs the test afresh, and finds the directory
        // made here.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const char* given = std::getenv("KAPLIX_REPLAY_RUN_DIR");
        runDir = given ? given : temporaryDirectory();
        setenv("KAPLIX_REPLAY_RUN_DIR", runDir.c_str(), 1);
    }

    // The run replayed to its end with the viewer's keys, the flashes
    // counted when filming.
    Replayed replay(const std::vector<Control>& controls, bool filming = false,
                    const std::vector<int64_t>& lookAt = {},
                    const std::vector<std::string>& bindings = {}) {
        std::filesystem::remove(runDir + "/replayed.json");
        EXPECT_EXIT(replayInTheWindow(controls, filming, lookAt, bindings),
                    ::testing::ExitedWithCode(0), "");
        Replayed replayed;
        std::string state = readFile(runDir + "/replayed.json");
        if (state.empty()) {
            ADD_FAILURE() << "no state dump";
            return replayed;
        }
        replayed.state = nlohmann::json::parse(state);
        std::ifstream notes(runDir + "/notes.txt");
        notes >> replayed.shownFlashes >> replayed.gameFlashes;
        size_t looks = 0;
        notes >> looks;
        replayed.looks.resize(looks);
        for (Look& look : replayed.looks)
            notes >> look.light >> look.ink;
        for (int64_t ns; notes >> ns;)
            replayed.runAt.push_back(ns);
        return replayed;
    }

    // Where the run stands at the given refresh of the window.
    static int64_t at(const Replayed& replayed, int64_t refresh) {
        EXPECT_LT(refresh, static_cast<int64_t>(replayed.runAt.size()));
        return refresh < static_cast<int64_t>(replayed.runAt.size()) ? replayed.runAt[refresh] : -1;
    }
};

// The game reads the clock at each of its waits: a wait for a key or the
// next tick leaves the run's clock that far behind the window's.
constexpr int64_t READ_GAP_NS = 100 * NS_PER_MS;

constexpr Control press(int64_t refresh, SDL_Scancode position, SDL_Keycode symbol) {
    return {refresh, position, symbol, false};
}
// Once its points are checked, the rest of a run goes by eight times as fast.
constexpr Control eightTimesAt(int64_t refresh) {
    return press(refresh, SDL_SCANCODE_8, SDLK_8);
}

} // namespace

// Held, the window dims the picture with "Paused" over it; a speed chosen
// meanwhile is named at the top, and the recorded pace named by nothing. The
// Space held down, or pressed again at once, does not let it go on: the dim
// coming and going would flash.
TEST_F(ReplayControls, SpaceHoldsTheRunDimmedAndLetsItGoOnFromWhereItStood) {
    nlohmann::json headless = replayKaplix(RECORDING).state;
    Replayed replayed = replay({press(300, SDL_SCANCODE_SPACE, SDLK_SPACE),
                                press(310, SDL_SCANCODE_SPACE, SDLK_SPACE),
                                {330, SDL_SCANCODE_SPACE, SDLK_SPACE, true},
                                press(350, SDL_SCANCODE_4, SDLK_4),
                                press(450, SDL_SCANCODE_1, SDLK_1),
                                press(500, SDL_SCANCODE_SPACE, SDLK_SPACE),
                                eightTimesAt(701)},
                               false, {299, 340, 360, 460});
    int64_t held = at(replayed, 301);
    EXPECT_NEAR(held, refreshStart(300), READ_GAP_NS);
    EXPECT_EQ(at(replayed, 400), held);
    EXPECT_EQ(at(replayed, 499), held);
    EXPECT_NEAR(at(replayed, 700), refreshStart(500), READ_GAP_NS);
    EXPECT_EQ(replayed.state, headless);

    ASSERT_EQ(replayed.looks.size(), 4u);
    EXPECT_GT(replayed.looks[0].light, 0.8) << "going, the window shows the game's screen";
    EXPECT_LT(replayed.looks[1].light, 0.6) << "held, it is dimmed";
    EXPECT_GT(replayed.looks[2].ink, replayed.looks[1].ink) << "four times the pace is named";
    EXPECT_EQ(replayed.looks[3].ink, replayed.looks[1].ink) << "the recorded pace is not";
}

// A replay takes no game input: bindings that give its keys to the game's
// actions (or silence them) leave its controls as they are.
TEST_F(ReplayControls, BindingsOnTheReplaysKeysLeaveItsControlsAlone) {
    nlohmann::json headless = replayKaplix(RECORDING).state;
    Replayed replayed = replay({press(300, SDL_SCANCODE_SPACE, SDLK_SPACE),
                                press(500, SDL_SCANCODE_SPACE, SDLK_SPACE), eightTimesAt(701)},
                               false, {}, {"Space kp5", "8 esc"});
    int64_t held = at(replayed, 301);
    EXPECT_NEAR(held, refreshStart(300), READ_GAP_NS);
    EXPECT_EQ(at(replayed, 499), held);
    EXPECT_NEAR(at(replayed, 700), refreshStart(500), READ_GAP_NS);
    EXPECT_EQ(replayed.state, headless)
        << "8 went eight times as fast rather than stopping the replay";
}

TEST_F(ReplayControls, AFasterSpeedReachesALaterPointInTheSameRefreshesAndTheSameEnd) {
    nlohmann::json headless = replayKaplix(RECORDING).state;
    const struct {
        SDL_Scancode position;
        SDL_Keycode symbol;
        int speed;
    } speeds[] = {
        {SDL_SCANCODE_2, SDLK_2, 2}, {SDL_SCANCODE_4, SDLK_4, 4}, {SDL_SCANCODE_8, SDLK_8, 8}};
    for (const auto& c : speeds) {
        SCOPED_TRACE(c.speed);
        // From refresh 100 on, then back to the recorded pace at 150.
        Replayed replayed = replay({press(100, c.position, c.symbol),
                                    press(150, SDL_SCANCODE_1, SDLK_1), eightTimesAt(251)});
        int64_t faster = refreshStart(100) + c.speed * (refreshStart(150) - refreshStart(100));
        EXPECT_NEAR(at(replayed, 150), faster, READ_GAP_NS);
        EXPECT_NEAR(at(replayed, 250), faster + refreshStart(100), READ_GAP_NS);
        EXPECT_EQ(replayed.state, headless);
    }
}

// The game's strobes, eight times as fast, come eight times as often; the
// window shows no more than three flashes in any second of its own.
TEST_F(ReplayControls, AtEightTimesThePaceTheWindowStillFlashesThreeTimesASecondAtMost) {
    nlohmann::json headless = replayKaplix(RECORDING).state;
    Replayed replayed = replay({eightTimesAt(1)}, true);
    std::printf("flashes a second at the most: the window %d, the game's screen %d\n",
                replayed.shownFlashes, replayed.gameFlashes);
    EXPECT_GT(replayed.gameFlashes, FlashLimiter::FLASHES_PER_SECOND)
        << "the run strobes fast enough to need the limiter";
    EXPECT_LE(replayed.shownFlashes, FlashLimiter::FLASHES_PER_SECOND);
    EXPECT_LT(replayed.runAt.size() * 7, static_cast<size_t>(headless["refreshes"].get<int>()))
        << "the whole run went by in an eighth of its refreshes";
    EXPECT_EQ(replayed.state, headless);
}

// Without a command line kept (main keeps it), R ends the process for a
// fresh start at once: the end handler never runs, so no dump is written.
TEST_F(ReplayControls, RStartsAgainWithoutEndingTheRun) {
    std::filesystem::remove(runDir + "/replayed.json");
    EXPECT_EXIT(replayInTheWindow({press(200, SDL_SCANCODE_R, SDLK_r)}, false, {}),
                ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists(runDir + "/replayed.json"));
}

namespace {

void putAway() {
    std::fputs("the window put away\n", stderr);
}

[[noreturn]] void startAgainAsThisTest() {
    setenv("KAPLIX_STARTED_AGAIN", "1", 1);
    static char name[] = "kaplix_replay_window_tests";
    static char filter[] = "--gtest_filter=RestartProgram.*";
    static char* argv[] = {name, filter, nullptr};
    keepCommandLine(argv);
    std::atexit(putAway);
    setEndHandler([](EndReason) { std::fputs("ended\n", stderr); });
    restartProgram();
}

} // namespace

// The process starts again as this same test: it finds itself started again
// and says so. The exit handlers registered later ran before.
TEST(RestartProgram, RunsTheExecutableAgainWithTheKeptCommandLine) {
    if (std::getenv("KAPLIX_STARTED_AGAIN")) {
        std::fprintf(stderr, "started again\n");
        std::_Exit(0);
    }
    EXPECT_EXIT(startAgainAsThisTest(), ::testing::ExitedWithCode(0),
                "^the window put away\nstarted again\n$");
}
