// What the window does beyond showing the machine: it holds the machine while
// the player is away or has pressed Pause, saves screenshots, carries its
// icon and minimum size, and refuses to run where nothing can be seen. On
// SDL's offscreen driver and the real clock, briefly.

#include "backends/window/window_icon.h"
#include "backends/window/window_screenshot.h"
#include "tests/window_support.h"

#include <png.h>

#include <chrono>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

class WindowMannersTest : public WindowBackendTest {};

constexpr auto AWAY = std::chrono::milliseconds(300);
// The held picture keeps three eighths of each component.
constexpr uint32_t DIMMED_RED = 0x5E0000;
constexpr uint32_t DIMMED_BLUE = 0x001F5E;

void pushWindowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.windowID = SDL_GetWindowID(gameWindow());
    SDL_PushEvent(&event);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waits through a pause, already under way, that comeBack ends from another
// thread after AWAY: the machine's clock must have stood still for all of
// AWAY at least, however slow the host (any host delay after the pause ends
// counts on both clocks).
void expectHeldThroughout(void (*wait)(), void (*comeBack)()) {
    auto start = std::chrono::steady_clock::now();
    int64_t machineStart = machineNanoseconds();
    uint32_t ticksStart = ticksSinceStart();
    std::thread away([comeBack] {
        std::this_thread::sleep_for(AWAY);
        comeBack();
    });
    wait();
    double machineSeconds = (machineNanoseconds() - machineStart) / 1e9;
    uint32_t ticks = ticksSinceStart() - ticksStart;
    double hostSeconds = secondsSince(start);
    away.join();
    EXPECT_GE(hostSeconds, std::chrono::duration<double>(AWAY).count());
    EXPECT_LE(machineSeconds, hostSeconds - std::chrono::duration<double>(AWAY).count());
    // The ticks follow the machine's clock, not the host's.
    EXPECT_LE(ticks, machineSeconds * TIMER_HZ / COUNTS_PER_TICK + 1);
}

int countPixels(const Shown& shown, uint32_t colour) {
    int count = 0;
    for (uint32_t pixel : shown.pixels)
        count += (pixel & 0xFFFFFF) == colour;
    return count;
}

TEST_F(WindowMannersTest, FocusLossHoldsTheClockTheFramesAndTheKeys) {
    showQuadrants();
    // Drawn, but not yet shown when the focus goes.
    std::memset(FrameBuffer, 2, sizeof FrameBuffer);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(keyPending());

    // The last frame, dimmed, with the word in white over it.
    Shown held = readShown();
    EXPECT_EQ(held.at(240, 180), DIMMED_RED);
    EXPECT_EQ(held.at(720, 180), DIMMED_BLUE);
    EXPECT_GT(countPixels(held, WHITE), 50);
    EXPECT_EQ(countPixels(held, RED), 0);

    expectHeldThroughout(waitNextRetrace, [] {
        pushKey(SDL_SCANCODE_A, SDLK_a);
        pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    });
    EXPECT_FALSE(keyPending()) << "a key pressed while away reached the game";
    waitNextRetrace();
    Shown back = readShown();
    EXPECT_EQ(back.at(240, 180), BLUE);
    EXPECT_EQ(countPixels(back, WHITE), 0);
}

TEST_F(WindowMannersTest, MinimisingHoldsTheMachineUntilTheFocusReturns) {
    showQuadrants();
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // Held from here: only the host's time passes from now on.
    EXPECT_FALSE(keyPending());
    expectHeldThroughout([] { waitNextRetrace(); },
                         [] { pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); });
}

TEST_F(WindowMannersTest, PauseHoldsTheMachineUntilTheNextKeyWhichIsSwallowed) {
    showQuadrants();
    pushKey(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
    // Held from here.
    EXPECT_FALSE(keyPending());
    static KeyPress read;
    expectHeldThroughout([] { read = readKey(); },
                         [] {
                             pushKey(SDL_SCANCODE_X, SDLK_x);
                             pushKey(SDL_SCANCODE_Y, SDLK_y);
                         });
    EXPECT_EQ(read.character, 'y');
    EXPECT_FALSE(keyPending());
}

TEST(WindowFocusTest, WithoutPauseOnFocusLossTheGameGoesOn) {
    WindowSetup setup;
    setup.pauseOnFocusLoss = false;
    Backend* backend = startWindow(setup);
    ASSERT_NE(backend, nullptr);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushKey(SDL_SCANCODE_A, SDLK_a);
    int64_t start = machineNanoseconds();
    waitNextRetrace();
    waitNextRetrace();
    EXPECT_GT(machineNanoseconds(), start);
    ASSERT_TRUE(keyPending());
    EXPECT_EQ(readKey().character, 'a');
    delete backend;
}

struct Png {
    int width = 0, height = 0;
    bool paletted = false;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool readPng(const std::string& path, Png& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    png.width = image.width;
    png.height = image.height;
    png.paletted = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    image.format = PNG_FORMAT_RGB;
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr);
}

// White window pixels in the bottom quarter, where the window's notices go.
int inkAtBottom() {
    Shown shown = readShown();
    int ink = 0;
    for (int y = shown.height * 3 / 4; y < shown.height; y++)
        for (int x = 0; x < shown.width; x++)
            ink += shown.at(x, y) == WHITE;
    return ink;
}

TEST_F(WindowMannersTest, F12SavesTheShownPictureUnseenByTheGame) {
    namespace fs = std::filesystem;
    fs::path home = fs::temp_directory_path() / ("kaplix-shots-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "config");
    std::ofstream(home / "config" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    unsetenv("XDG_PICTURES_DIR");

    showQuadrants();
    pushKey(SDL_SCANCODE_F12, SDLK_F12);
    pushKey(SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT);
    pushKey(SDL_SCANCODE_F12, SDLK_F12);
    EXPECT_FALSE(keyPending());
    // The window says where the pictures went, over the bottom of the picture
    // (which the PNGs below must not hold), and only for a while.
    int withNotice = inkAtBottom();
    for (int64_t refresh = 0; refresh < 3 * DOT_CLOCK_HZ / DOTS_PER_REFRESH; refresh++)
        waitNextRetrace();
    int afterwards = inkAtBottom();
    EXPECT_GT(withNotice, afterwards + 1000) << "the notice must show, then go";

    std::vector<Png> shots;
    for (const fs::directory_entry& entry : fs::directory_iterator(home / "Bilder" / "Kaplix")) {
        EXPECT_EQ(entry.path().extension(), ".png");
        Png png;
        ASSERT_TRUE(readPng(entry.path(), png)) << entry.path();
        shots.push_back(png);
    }
    ASSERT_EQ(shots.size(), 3u) << "two presses within a second must not share a file";
    int enlarged = 0;
    for (const Png& png : shots) {
        SCOPED_TRACE(std::to_string(png.width) + "x" + std::to_string(png.height));
        int across = png.width / SCREEN_WIDTH, down = png.height / SCREEN_HEIGHT;
        if (png.width == SCREEN_WIDTH) {
            EXPECT_EQ(png.height, SCREEN_HEIGHT);
            EXPECT_TRUE(png.paletted) << "the bare picture keeps its palette";
        } else {
            enlarged++;
            ASSERT_EQ(png.width, 1600);
            ASSERT_EQ(png.height, 1200);
            EXPECT_EQ(across, 5);
            EXPECT_EQ(down, 6);
        }
        int wrong = 0;
        for (int y = 0; y < png.height; y++)
            for (int x = 0; x < png.width; x++)
                wrong += png.at(x, y) != quadrantColour(x / across, y / down);
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(enlarged, 2);
    fs::remove_all(home);
}

TEST_F(WindowMannersTest, F12SaysWhyItSavedNothing) {
    namespace fs = std::filesystem;
    fs::path home = fs::temp_directory_path() / ("kaplix-noshot-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    std::ofstream(home / "Pictures") << "a file where the directory should be\n";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_PICTURES_DIR", (home / "Pictures").c_str(), 1);

    showQuadrants();
    int before = inkAtBottom();
    pushKey(SDL_SCANCODE_F12, SDLK_F12);
    EXPECT_FALSE(keyPending());
    EXPECT_GT(inkAtBottom(), before + 1000) << "the window must say why";
    std::ifstream kept(home / "Pictures");
    std::string line;
    EXPECT_TRUE(std::getline(kept, line));
    EXPECT_EQ(line, "a file where the directory should be");
    unsetenv("XDG_PICTURES_DIR");
    fs::remove_all(home);
}

// The pictures directory as `xdg-user-dir PICTURES` names it.
TEST(ScreenshotDirectoryTest, FollowsTheEnvironmentThenUserDirsThenHome) {
    namespace fs = std::filesystem;
    fs::path home = fs::temp_directory_path() / ("kaplix-shotdir-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "with");
    fs::create_directories(home / "without");
    std::ofstream(home / "with" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    const struct {
        const char* environment; // XDG_PICTURES_DIR, or null for unset
        const char* config;      // which XDG_CONFIG_HOME
        std::string expected;    // below the home, or absolute
    } cases[] = {
        {"/srv/shots", "with", "/srv/shots/Kaplix"},
        {"relative/shots", "with", "Bilder/Kaplix"},
        {"relative/shots", "without", "Pictures/Kaplix"},
        {nullptr, "with", "Bilder/Kaplix"},
        {nullptr, "without", "Pictures/Kaplix"},
    };
    setenv("HOME", home.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.environment ? c.environment : "(unset)") + " " + c.config);
        if (c.environment)
            setenv("XDG_PICTURES_DIR", c.environment, 1);
        else
            unsetenv("XDG_PICTURES_DIR");
        setenv("XDG_CONFIG_HOME", (home / c.config).c_str(), 1);
        std::string expected = c.expected[0] == '/' ? c.expected : (home / c.expected).string();
        EXPECT_EQ(screenshotDirectory(), expected);
    }
    unsetenv("XDG_PICTURES_DIR");
    fs::remove_all(home);
}

TEST(WindowIconTest, IsAPieceOnAClearGround) {
    auto alpha = [](int x, int y) { return WindowIconPixels[4 * (y * WINDOW_ICON_SIZE + x) + 3]; };
    int opaque = 0;
    for (int i = 0; i < WINDOW_ICON_SIZE * WINDOW_ICON_SIZE; i++)
        opaque += WindowIconPixels[4 * i + 3] == 255;
    // A T of four cells: the bar across, the stem below its middle.
    int middle = WINDOW_ICON_SIZE / 2;
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(WINDOW_ICON_SIZE - 1, WINDOW_ICON_SIZE - 1), 0);
    EXPECT_EQ(alpha(middle, middle - 10), 255);
    EXPECT_EQ(alpha(middle, middle + 10), 255);
    EXPECT_EQ(alpha(middle - 25, middle - 10), 255);
    EXPECT_EQ(alpha(middle - 25, middle + 10), 0);
    EXPECT_GT(opaque, WINDOW_ICON_SIZE * WINDOW_ICON_SIZE / 4);
}

TEST_F(WindowMannersTest, KeepsItsMinimumSize) {
    SDL_Window* window = gameWindow();
    SDL_SetWindowSize(window, 120, 90);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_GE(width, 320);
    EXPECT_GE(height, 240);
}

TEST(WindowRefusalTest, WithoutADisplayItSaysWhyAndPointsToHeadless) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::string error;
            if (createWindowBackend({}, error))
                std::exit(3);
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "no display.*DISPLAY.*--headless");
}

} // namespace

// Where no GPU could draw, the window asks nothing of OpenGL: no driver is
// mapped and no driver thread started, for the whole life of the window.
TEST(WindowLeanTest, WithoutAGpuNoOpenGlDriverIsLoadedAndNoThreadStarted) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    Backend* backend = startWindow();
    ASSERT_NE(backend, nullptr);
    backend->poll();
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        for (const char* driver : {"libGL", "libEGL", "libLLVM", "_dri.so", "libgallium"})
            EXPECT_EQ(line.find(driver), std::string::npos) << line;
    int threads = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)task;
        threads++;
    }
    EXPECT_EQ(threads, 1);
    delete backend;
}
