// The window's frames on a real X server (Xvfb) of the test's own: in images
// shared with the server where it offers MIT-SHM, else through SDL's window
// surface. Either way the server ends up showing exactly the frame as
// composed, bars and all, however the window's size or the palette changes.
// Skipped where Xvfb is not installed.

#include "backends/window/window_present.h"
#include "tests/virtual_display.h"
#include "tests/window_support.h"

#include <SDL_syswm.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Last: Xlib defines names such as None and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The test's own look at the window may fail while the window changes; the
// game's errors still go to the game.
Display* looker = nullptr;
XErrorHandler gamesHandler = nullptr;

int ignoreTheLookersErrors(Display* display, XErrorEvent* error) {
    if (display == looker || !gamesHandler)
        return 0;
    return gamesHandler(display, error);
}

class SharedImageTest : public ::testing::Test {
  protected:
    // The game's window on a server of the test's own (started with the
    // given options), and a connection of the test's own to look at it. The
    // window counts its refreshes on the virtual clock, so the flash
    // limiter judges the same frames whatever the host's speed.
    void open(const std::vector<std::string>& options = {}) {
        server_ = std::make_unique<VirtualDisplay>(options);
        if (server_->name().empty()) {
            if (!server_->installed())
                GTEST_SKIP() << "Xvfb is not installed";
            FAIL() << "Xvfb did not start";
        }
        // SDL keeps the driver it started with: a window of an earlier test in
        // this process may have had another.
        SDL_Quit();
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("DISPLAY", server_->name().c_str(), 1);
        useVirtualWindowClock();
        std::string error;
        backend_ = createWindowBackend({}, error);
        ASSERT_NE(backend_, nullptr) << error;
        useBackend(backend_);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(gameWindow(), &info));
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        window_ = info.info.x11.window;
        looker = XOpenDisplay(server_->name().c_str());
        ASSERT_NE(looker, nullptr);
        gamesHandler = XSetErrorHandler(ignoreTheLookersErrors);
    }

    void TearDown() override {
        if (looker) {
            XCloseDisplay(looker);
            looker = nullptr;
        }
        // SDL's connection closed before the server goes: a window whose
        // server goes away ends the process, and the test's verdict with it.
        delete backend_;
        SDL_Quit();
        XSetErrorHandler(gamesHandler);
        server_.reset();
    }

    // A second of refreshes, so that the next swap of the quadrants'
    // colours is no strobe the flash limiter would hold.
    void restFromFlashes() {
        for (int64_t i = 0; i <= refreshIndex(NS_PER_SECOND); i++)
            waitNextRetrace();
    }

    // The frame as composed once the window has the given size: the resize
    // reaches the game through the server's events.
    Shown composedAt(int width, int height) {
        SDL_SetWindowSize(gameWindow(), width, height);
        auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        Shown shown;
        do {
            waitNextRetrace();
            shown = readShown();
        } while ((shown.width != width || shown.height != height) && secondsLeft(deadline) > 0);
        return shown;
    }

    // Whether the server shows exactly these pixels in the window. Asked
    // again until it does: the game does not wait for the server after a
    // put, and each look is a round trip that lets the server take it.
    bool serverShows(const Shown& shown) {
        auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (secondsLeft(deadline) > 0) {
            XImage* image =
                XGetImage(looker, window_, 0, 0, shown.width, shown.height, AllPlanes, ZPixmap);
            if (!image)
                continue;
            bool same = true;
            for (int y = 0; y < shown.height && same; y++)
                for (int x = 0; x < shown.width && same; x++)
                    same = (XGetPixel(image, x, y) & 0xFFFFFF) == shown.at(x, y);
            XDestroyImage(image);
            if (same)
                return true;
        }
        return false;
    }

    std::unique_ptr<VirtualDisplay> server_;
    Backend* backend_ = nullptr;
    Window window_ = 0;
};

// A 4:3 window, one with bars above and below, and one with bars beside.
constexpr std::pair<int, int> SIZES[] = {{960, 720}, {800, 700}, {900, 600}};

TEST_F(SharedImageTest, ALocalServerShowsEachFrameAsComposedFromSharedImages) {
    open();
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_STREQ(windowPresentationPath(), "shared image");
    showQuadrants();
    for (auto [width, height] : SIZES) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Shown quadrants = composedAt(width, height);
        ASSERT_EQ(quadrants.width, width);
        ASSERT_EQ(quadrants.height, height);
        SDL_Rect picture = pictureRect(width, height, PictureScale::Sharp);
        EXPECT_EQ(quadrants.at(picture.x + picture.w / 4, picture.y + picture.h / 4), RED);
        EXPECT_EQ(quadrants.at(0, 0), picture.x > 0 || picture.y > 0 ? BLACK : WHITE);
        ASSERT_TRUE(serverShows(quadrants));
        // The next frame goes into the other image: it must be the one put.
        restFromFlashes();
        showQuadrantColours(true);
        Shown swapped = readShown();
        EXPECT_EQ(swapped.at(picture.x + picture.w / 4, picture.y + picture.h / 4), BLUE);
        ASSERT_TRUE(serverShows(swapped));
        restFromFlashes();
        showQuadrants();
        ASSERT_TRUE(serverShows(readShown()));
        restFromFlashes();
    }
}

TEST_F(SharedImageTest, WithoutSharedMemoryTheWindowSurfaceShowsTheFrame) {
    open({"-extension", "MIT-SHM"});
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_STREQ(windowPresentationPath(), "surface");
    showQuadrants();
    Shown quadrants = composedAt(800, 700);
    ASSERT_EQ(quadrants.width, 800);
    EXPECT_TRUE(serverShows(quadrants));
}

// A server that took the images at one size may refuse them at the next:
// the window goes on through SDL's surface, whole.
TEST_F(SharedImageTest, SharedMemoryRefusedAfterAResizeFallsBackOnTheWindowSurface) {
    open();
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_STREQ(windowPresentationPath(), "shared image");
    showQuadrants();
    ASSERT_TRUE(serverShows(composedAt(960, 720)));
    refuseSharedImages(true);
    Shown quadrants = composedAt(800, 700);
    refuseSharedImages(false);
    EXPECT_STREQ(windowPresentationPath(), "surface");
    ASSERT_EQ(quadrants.width, 800);
    EXPECT_TRUE(serverShows(quadrants));
    // Its next frames too, with the bars the surface never had.
    restFromFlashes();
    showQuadrantColours(true);
    Shown swapped = readShown();
    SDL_Rect picture = pictureRect(800, 700, PictureScale::Sharp);
    EXPECT_EQ(swapped.at(picture.x + picture.w / 4, picture.y + picture.h / 4), BLUE);
    EXPECT_EQ(swapped.at(0, 0), BLACK);
    EXPECT_TRUE(serverShows(swapped));
}

} // namespace
