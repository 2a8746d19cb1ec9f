// The window's place kept from one quit to the next start: written at the
// quit, restored where it still fits, a damaged or stale one passed over.
#include "backends/window/window_place.h"
#include "machine/restart.h"
#include "window_support.h"

#include <fstream>

namespace {

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

struct Opened {
    int x = -1, y = -1, width = 0, height = 0;
    bool fullscreen = false;
};

Opened openedWindow() {
    Opened opened;
    SDL_Window* window = gameWindow();
    SDL_GetWindowPosition(window, &opened.x, &opened.y);
    SDL_GetWindowSize(window, &opened.width, &opened.height);
    opened.fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    return opened;
}

TEST(WindowPlace, TheLineReadsBackAsWrittenAndNothingElseIsTaken) {
    for (const WindowPlace& place :
         {WindowPlace{100, 50, 640, 480, false}, WindowPlace{-1920, 0, 1280, 960, true}}) {
        WindowPlace read;
        ASSERT_TRUE(parseWindowPlace(formatWindowPlace(place), read));
        EXPECT_EQ(read.x, place.x);
        EXPECT_EQ(read.y, place.y);
        EXPECT_EQ(read.width, place.width);
        EXPECT_EQ(read.height, place.height);
        EXPECT_EQ(read.fullscreen, place.fullscreen);
    }
    const char* const damaged[] = {
        "",
        "100,50 640x480\n",
        "100,50 640x480 windowed extra\n",
        "100,50 640x480 windowed\ngarbage\n",
        "100,50 640x480 sideways\n",
        "100,50 100x100 windowed\n",
        "100,50 99999x480 windowed\n",
        "99999999999,50 640x480 windowed\n",
        "100;50 640x480 windowed\n",
        "fullscreen = yes\n",
    };
    for (const char* text : damaged) {
        WindowPlace read{1, 2, 640, 480, false};
        EXPECT_FALSE(parseWindowPlace(text, read)) << text;
        EXPECT_EQ(read.x, 1) << "untouched by a damaged line";
    }
}

// The offscreen driver's screen is 1024x768, all of it free.
TEST(WindowPlace, AMovedAndResizedWindowOpensThereAgain) {
    WindowSetup setup;
    setup.placeFile = temporaryDirectory() + "/window.state";
    Backend* backend = startWindow(setup);
    ASSERT_NE(backend, nullptr);
    SDL_SetWindowPosition(gameWindow(), 100, 50);
    SDL_SetWindowSize(gameWindow(), 640, 480);
    waitNextRetrace();
    delete backend;
    EXPECT_EQ(contentsOf(setup.placeFile), "100,50 640x480 windowed\n");

    backend = startWindow(setup);
    ASSERT_NE(backend, nullptr);
    Opened opened = openedWindow();
    EXPECT_EQ(opened.x, 100);
    EXPECT_EQ(opened.y, 50);
    EXPECT_EQ(opened.width, 640);
    EXPECT_EQ(opened.height, 480);
    EXPECT_FALSE(opened.fullscreen);
    // Fullscreen is kept with the place the window had before it.
    pushKey(SDL_SCANCODE_F11, SDLK_F11);
    waitNextRetrace();
    delete backend;
    EXPECT_EQ(contentsOf(setup.placeFile), "100,50 640x480 fullscreen\n");

    backend = startWindow(setup);
    ASSERT_NE(backend, nullptr);
    EXPECT_TRUE(openedWindow().fullscreen);
    delete backend;
}

TEST(WindowPlace, APlaceThatNoLongerFitsOrIsDamagedOpensAsNew) {
    struct Case {
        const char* kept;
        const char* said;
    };
    const Case cases[] = {
        {"600,400 640x480 windowed\n", ""},
        {"0,0 1280x960 windowed\n", ""},
        {"-700,0 640x480 windowed\n", ""},
        {"100,50 640x", "not a window's place; the window opens anew\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        WindowSetup setup;
        setup.placeFile = temporaryDirectory() + "/window.state";
        writeText(setup.placeFile, c.kept);
        testing::internal::CaptureStderr();
        Backend* backend = startWindow(setup);
        std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(backend, nullptr);
        Opened opened = openedWindow();
        EXPECT_EQ(opened.x, 32);
        EXPECT_EQ(opened.y, 24);
        EXPECT_EQ(opened.width, 960);
        EXPECT_EQ(opened.height, 720);
        if (*c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
        delete backend;
        EXPECT_EQ(contentsOf(setup.placeFile), "32,24 960x720 windowed\n");
    }
}

TEST(WindowPlace, ACommandLineSizeWinsButThePlaceIsStillKept) {
    WindowSetup setup;
    setup.placeFile = temporaryDirectory() + "/window.state";
    setup.restorePlace = false;
    writeText(setup.placeFile, "100,50 640x480 windowed\n");
    Backend* backend = startWindow(setup);
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(openedWindow().width, 960);
    delete backend;
    EXPECT_EQ(contentsOf(setup.placeFile), "32,24 960x720 windowed\n");
}

// The game ends with std::exit, the window still open: the place is kept
// all the same.
TEST(WindowPlace, TheQuitKeepsThePlace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs the test afresh: it takes the parent's file.
    constexpr char INHERITED[] = "KAPLIX_TEST_PLACE_FILE";
    const char* inherited = std::getenv(INHERITED);
    std::string path = inherited ? inherited : temporaryDirectory() + "/window.state";
    setenv(INHERITED, path.c_str(), 1);
    EXPECT_EXIT(
        {
            WindowSetup setup;
            setup.placeFile = path;
            if (!startWindow(setup))
                std::exit(2);
            SDL_SetWindowPosition(gameWindow(), 20, 30);
            waitNextRetrace();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv(INHERITED);
    EXPECT_EQ(contentsOf(path), "20,30 960x720 windowed\n");
}

} // namespace

namespace {

constexpr char STARTED_AGAIN[] = "KAPLIX_TEST_PLACE_STARTED_AGAIN";

// The run started again: its window opens where the one before left off,
// and the place handed on is taken once.
[[noreturn]] void openAsStartedAgain() {
    unsetenv(STARTED_AGAIN);
    WindowSetup setup;
    setup.restorePlace = false; // as --window-size would have it
    if (!startWindow(setup))
        std::_Exit(2);
    Opened opened = openedWindow();
    std::fprintf(stderr, "opened at %d,%d %dx%d%s\n", opened.x, opened.y, opened.width,
                 opened.height,
                 std::getenv("KAPLIX_RESTART_WINDOW_PLACE") ? ", still handed on" : "");
    std::_Exit(0);
}

// The run before: its window moved and resized, then R.
[[noreturn]] void restartFromAMovedWindow() {
    setenv(STARTED_AGAIN, "1", 1);
    static char name[] = "kaplix_window_tests";
    static char filter[] = "--gtest_filter=WindowPlace.ARunStartedAgain*";
    static char* argv[] = {name, filter, nullptr};
    keepCommandLine(argv);
    if (!startWindow())
        std::_Exit(2);
    SDL_SetWindowPosition(gameWindow(), 20, 30);
    SDL_SetWindowSize(gameWindow(), 640, 480);
    waitNextRetrace();
    restartProgram();
}

} // namespace

// A replay's R runs the program again: the new window takes the old one's
// place and size, not the command line's or the file's.
TEST(WindowPlace, ARunStartedAgainOpensWhereTheWindowWas) {
    if (std::getenv(STARTED_AGAIN))
        openAsStartedAgain();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(restartFromAMovedWindow(), ::testing::ExitedWithCode(0),
                "opened at 20,30 640x480\n$");
}
