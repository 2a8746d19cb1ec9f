// The SDL window backend on SDL's offscreen driver, so that it runs without a
// display. These are the only tests on the real clock; each stays well under
// a second.

#include "tests/window_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct LayoutCase {
    int windowWidth, windowHeight;
    SDL_Rect image; // where the 320 x 200 picture must appear
};

// Full window, bars left and right, bars above and below.
const LayoutCase LAYOUTS[] = {
    {960, 720, {0, 0, 960, 720}},
    {960, 480, {160, 0, 640, 480}},
    {640, 720, {0, 120, 640, 480}},
};

TEST_F(WindowBackendTest, ShowsThePictureAtFourThirdsWithBlackBars) {
    showQuadrants();
    SDL_Window* window = gameWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Kaplix");
    for (const LayoutCase& layout : LAYOUTS) {
        SCOPED_TRACE(std::to_string(layout.windowWidth) + "x" +
                     std::to_string(layout.windowHeight));
        SDL_SetWindowSize(window, layout.windowWidth, layout.windowHeight);
        waitNextRetrace();
        Shown shown = readShown();
        ASSERT_EQ(shown.width, layout.windowWidth);
        ASSERT_EQ(shown.height, layout.windowHeight);
        const SDL_Rect& image = layout.image;
        // The window pixel at the centre of a picture pixel: those on either
        // side of the middle must be unblurred, so the picture is sharp and
        // in place to the pixel.
        auto pictureAt = [&](int x, int y) {
            return shown.at(image.x + (2 * x + 1) * image.w / (2 * SCREEN_WIDTH),
                            image.y + (2 * y + 1) * image.h / (2 * SCREEN_HEIGHT));
        };
        EXPECT_EQ(pictureAt(0, 0), WHITE);
        EXPECT_EQ(pictureAt(319, 199), WHITE);
        EXPECT_EQ(pictureAt(1, 1), RED);
        EXPECT_EQ(pictureAt(159, 99), RED);
        EXPECT_EQ(pictureAt(160, 99), BLUE);
        EXPECT_EQ(pictureAt(159, 100), BLUE);
        EXPECT_EQ(pictureAt(160, 100), RED);
        EXPECT_EQ(pictureAt(318, 198), RED);
        // Between the white top row and the red below, the window row that
        // holds both is smoothed: neither colour.
        uint32_t edge = shown.at(image.x + image.w / 4, image.y + image.h / SCREEN_HEIGHT);
        EXPECT_NE(edge, WHITE);
        EXPECT_NE(edge, RED);
        EXPECT_EQ(edge & RED, RED);
        // The picture reaches the edges of its rectangle and no further.
        EXPECT_EQ(shown.at(image.x, image.y), WHITE);
        EXPECT_EQ(shown.at(image.x + image.w - 1, image.y + image.h - 1), WHITE);
        if (image.x > 0) {
            EXPECT_EQ(shown.at(image.x - 1, shown.height / 2), BLACK);
            EXPECT_EQ(shown.at(image.x / 2, shown.height / 2), BLACK);
            EXPECT_EQ(shown.at(image.x + image.w, shown.height / 2), BLACK);
            EXPECT_EQ(shown.at(shown.width - 1, 0), BLACK);
        }
        if (image.y > 0) {
            EXPECT_EQ(shown.at(shown.width / 2, image.y - 1), BLACK);
            EXPECT_EQ(shown.at(shown.width / 2, image.y / 2), BLACK);
            EXPECT_EQ(shown.at(shown.width / 2, image.y + image.h), BLACK);
            EXPECT_EQ(shown.at(0, shown.height - 1), BLACK);
        }
    }
}

TEST_F(WindowBackendTest, TakesTheFrameAtTheNextRefresh) {
    showQuadrants();
    // Just after a retrace the next refresh is 14 ms away.
    waitNextRetrace();
    waitRetraceEnd();
    int64_t refresh = refreshIndex(machineNanoseconds());
    std::memset(FrameBuffer, 2, sizeof FrameBuffer);
    keyPending();
    // Only if the machine call itself came within that refresh can it be
    // held to not showing the change.
    bool sameRefresh = refreshIndex(machineNanoseconds()) == refresh;
    if (sameRefresh) {
        EXPECT_EQ(readShown().at(240, 180), RED) << "shown within the refresh it was drawn in";
    }
    waitNextRetrace();
    EXPECT_EQ(readShown().at(240, 180), BLUE);
    EXPECT_EQ(readShown().at(0, 0), BLUE);
}

// The window pixels over a character cell of the text screen, 640 x 400 dots
// in the picture's rectangle: how many have the colour, and how many there are.
struct Cell {
    int matching = 0, all = 0;
    bool whole() const { return matching == all; }
};

Cell cellPixels(const Shown& shown, const SDL_Rect& image, int column, int row, uint32_t colour) {
    Cell cell;
    for (int y = row * 16 * image.h / 400; y < (row + 1) * 16 * image.h / 400; y++)
        for (int x = column * 8 * image.w / 640; x < (column + 1) * 8 * image.w / 640; x++) {
            cell.matching += shown.at(image.x + x, image.y + y) == colour;
            cell.all++;
        }
    return cell;
}

// The flicker of the fatal exit: the text screen's colours with the red of
// every entry at 63, then at 0.
void uploadTextColoursWithRed(uint8_t red) {
    uint8_t palette[PALETTE_BYTES];
    readPalette(palette);
    for (int i = 0; i < PALETTE_BYTES; i += 3)
        palette[i] = red;
    uploadPalette(palette);
    waitNextRetrace();
    waitNextRetrace();
}

TEST_F(WindowBackendTest, TextModeShowsThePrintedLinesInTheirPaletteColours) {
    showQuadrants();
    setTextMode();
    uint8_t palette[PALETTE_BYTES];
    readPalette(palette);
    // White at 15 and black past the 16 text colours; 0 and 7 show below.
    const uint8_t whiteThenBlack[] = {63, 63, 63, 0, 0, 0};
    EXPECT_EQ(std::memcmp(palette + 3 * 15, whiteThenBlack, sizeof whiteThenBlack), 0);

    SDL_SetWindowSize(gameWindow(), 960, 480);
    Shown shown;
    auto cell = [&](int column, int row, uint32_t colour) {
        return cellPixels(shown, {160, 0, 640, 480}, column, row, colour);
    };
    constexpr uint32_t PINK = 0xFFAAAA, CYAN = 0x00AAAA;
    uploadTextColoursWithRed(63);
    shown = readShown();
    EXPECT_TRUE(cell(0, 0, RED).whole());
    EXPECT_EQ(shown.at(80, 240), BLACK) << "the bars stay black";

    // A new page shows at the next refresh, though the palette stays.
    printText("M#M#");
    printText("second line");
    waitNextRetrace();
    waitNextRetrace();
    shown = readShown();
    // Both glyphs have two stems of seven rows: 14 dots each, at least.
    EXPECT_GE(cell(0, 0, PINK).matching, 2 * 14);
    EXPECT_GE(cell(1, 0, PINK).matching, 2 * 14);
    EXPECT_GE(cell(0, 1, PINK).matching, 10) << "the second line below the first";
    EXPECT_TRUE(cell(0, 2, RED).whole());
    EXPECT_EQ(shown.at(480, 240), RED);

    uploadTextColoursWithRed(0);
    shown = readShown();
    EXPECT_GE(cell(0, 0, CYAN).matching, 2 * 14);
    EXPECT_EQ(cell(0, 0, PINK).matching, 0);
    EXPECT_TRUE(cell(4, 0, BLACK).whole());
    EXPECT_EQ(shown.at(480, 240), BLACK);
}

TEST_F(WindowBackendTest, PrintedLinesWrapAndScrollLikeATerminal) {
    auto row = [](int r) { return std::string(textPage[r], TEXT_COLUMNS); };
    const std::string full(TEXT_COLUMNS, 'a'), blank(TEXT_COLUMNS, ' ');
    setTextMode();
    printText(full.c_str());
    printText((full + "bc").c_str());
    // The cursor waits on the row below the last line, so filling the page
    // scrolls the first row away.
    for (int i = 3; i < TEXT_ROWS; i++)
        printText("x");
    EXPECT_EQ(row(0), full);
    EXPECT_EQ(row(1), "bc" + blank.substr(2));
    EXPECT_EQ(row(TEXT_ROWS - 2), "x" + blank.substr(1));
    EXPECT_EQ(row(TEXT_ROWS - 1), blank);
    setTextMode();
    EXPECT_EQ(row(0), blank);
}

struct KeyCase {
    SDL_Scancode position;
    SDL_Keycode symbol;
    Uint16 modifiers;
    std::optional<KeyPress> press;
};

const KeyCase KEYS[] = {
    {SDL_SCANCODE_Q, SDLK_q, KMOD_NONE, KeyPress{16, 'q'}},
    {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, KeyPress{30, 'A'}},
    {SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, KeyPress{30, 'A'}},
    {SDL_SCANCODE_A, SDLK_a, KMOD_CAPS | KMOD_RSHIFT, KeyPress{30, 'a'}},
    // A French layout: the key in the place of Q types A and counts as A.
    {SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, KeyPress{30, 'a'}},
    // A Russian layout: the key in the place of Q types a Cyrillic letter,
    // the Latin one of its place, but is no Q in play (more in window_keys_test).
    {SDL_SCANCODE_Q, 0x0439, KMOD_NONE, KeyPress{0, 'q'}},
    {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
    {SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, std::nullopt},
    {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_NONE, std::nullopt},
    {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, KeyPress{75, 0}},
    {SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, KeyPress{80, 0}},
    {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, KeyPress{1, 27}},
    {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, KeyPress{28, 13}},
    {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, KeyPress{57, ' '}},
    {SDL_SCANCODE_1, SDLK_1, KMOD_NONE, KeyPress{2, '1'}},
    {SDL_SCANCODE_0, SDLK_0, KMOD_NONE, KeyPress{11, '0'}},
    {SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_NONE, KeyPress{53, '/'}},
    {SDL_SCANCODE_F2, SDLK_F2, KMOD_NONE, KeyPress{60, 0}},
    {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, KeyPress{72, 0}},
    {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, KeyPress{72, '8'}},
    {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, KeyPress{78, '+'}},
};

TEST_F(WindowBackendTest, TranslatesKeysToPcPresses) {
    for (const KeyCase& key : KEYS) {
        SCOPED_TRACE("key " + std::to_string(&key - KEYS));
        pushKey(key.position, key.symbol, key.modifiers);
        ASSERT_EQ(keyPending(), key.press.has_value());
        if (key.press) {
            KeyPress press = readKey();
            EXPECT_EQ(press.scan, key.press->scan);
            EXPECT_EQ(press.character, key.press->character);
        }
    }
}

TEST_F(WindowBackendTest, AltEnterAndF11ToggleFullscreenUnseenByTheGame) {
    SDL_Window* window = gameWindow();
    ASSERT_NE(window, nullptr);
    auto fullscreen = [&] {
        return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    };
    ASSERT_FALSE(fullscreen());
    pushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    pushKey(SDL_SCANCODE_W, SDLK_w);
    ASSERT_TRUE(keyPending());
    EXPECT_TRUE(fullscreen());
    EXPECT_EQ(readKey().scan, 17);
    pushKey(SDL_SCANCODE_F11, SDLK_F11);
    EXPECT_FALSE(keyPending());
    EXPECT_FALSE(fullscreen());
}

TEST_F(WindowBackendTest, KeepsTheFirstFifteenUnreadPressesInOrder) {
    for (int i = 0; i < 20; i++)
        pushKey(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), SDLK_a + i);
    ASSERT_TRUE(keyPending());
    EXPECT_EQ(keysPendingCount(), KEY_BUFFER_SIZE);
    for (int i = 0; i < KEY_BUFFER_SIZE; i++)
        EXPECT_EQ(readKey().character, 'a' + i);
    EXPECT_FALSE(keyPending());
}

// The window closed, Ctrl+C, SIGTERM, and SIGHUP (the terminal closed, the
// SSH session gone): each ends a wait for a key in the game's shutdown, a
// signal with 128 and its number.
void closeTheWindow() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}
template <int SIGNAL> void signalTheGame() {
    kill(getpid(), SIGNAL);
}

TEST(WindowBackendQuitTest, QuitWhileWaitingForAKeyRunsTheShutdown) {
    // A forked child would inherit an OpenGL driver whose threads are gone and
    // hang in it: the child runs the test afresh instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        void (*quit)();
        int status; // a signal's end tells which signal it was
    };
    const Case cases[] = {{"window closed", closeTheWindow, 0},
                          {"SIGINT", signalTheGame<SIGINT>, 128 + SIGINT},
                          {"SIGTERM", signalTheGame<SIGTERM>, 128 + SIGTERM},
                          {"SIGHUP", signalTheGame<SIGHUP>, 128 + SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                if (!startWindow())
                    std::exit(2);
                setQuitHandler([] {
                    std::fputs("game shutdown ran\n", stderr);
                    exitProgram(0);
                });
                // Arrives while readKey sleeps, which must wake for it.
                std::thread([quit = c.quit] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    quit();
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    std::fputs("still waiting a second after the quit\n", stderr);
                    std::_Exit(3);
                }).detach();
                readKey();
            },
            ::testing::ExitedWithCode(c.status), "game shutdown ran");
    }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double threadCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

TEST_F(WindowBackendTest, RefreshesAndTicksFollowTheHostClockWithoutSpinning) {
    showQuadrants();
    auto start = std::chrono::steady_clock::now();
    double startCpu = threadCpuSeconds();
    uint32_t startTicks = ticksSinceStart();
    int refreshes = 0;
    while (secondsSince(start) < 0.3) {
        waitNextRetrace();
        refreshes++;
    }
    uint32_t ticks = ticksSinceStart() - startTicks;
    double elapsed = secondsSince(start);
    double cpu = threadCpuSeconds() - startCpu;
    EXPECT_NEAR(ticks, elapsed * TIMER_HZ / COUNTS_PER_TICK, 1.5);
    // Never more refreshes than the host clock allows; a loaded machine may
    // oversleep some, but not most of them.
    double expected = elapsed * DOT_CLOCK_HZ / DOTS_PER_REFRESH;
    EXPECT_LE(refreshes, expected + 1.5);
    EXPECT_GE(refreshes, 0.5 * expected);
    // The game's own thread, not the renderer's helpers, must not spin.
    EXPECT_LT(cpu, 0.3 * elapsed);
}

TEST_F(WindowBackendTest, TimeOfDayIsLocalTime) {
    std::time_t t = std::time(nullptr);
    std::tm local;
    localtime_r(&t, &local);
    int expected = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    int difference = (static_cast<int>(timeOfDay()) - expected + 86400) % 86400;
    EXPECT_LE(difference, 1);
}

} // namespace

// The daily challenge: the time of day stays the day's, however long the
// title is shown, so every game of the day starts on the same pieces.
TEST(WindowBackendTimeOfDay, TheDailyChallengeFixesEveryRead) {
    WindowSetup setup;
    setup.timeOfDay = 12345;
    Backend* backend = startWindow(setup);
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(timeOfDay(), 12345u);
    for (int i = 0; i < 3; i++)
        waitNextRetrace();
    EXPECT_EQ(timeOfDay(), 12345u);
    delete backend;
}
