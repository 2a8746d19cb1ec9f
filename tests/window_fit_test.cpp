// The first window against the screens players have: it must fit what the
// panels leave free, and say so when it cannot be as large as asked.
#include "backends/window/window_fit.h"
#include "window_support.h"

namespace {

struct FitCase {
    const char* screen;
    WindowSize wanted, usable, opens;
    bool shrunk;
};

const FitCase FITS[] = {
    {"800x600 with a panel", {960, 720}, {800, 570}, {640, 480}, true},
    {"1366x768 bare", {960, 720}, {1366, 768}, {960, 720}, false},
    {"1920x1080 with a dock", {960, 720}, {1920, 1040}, {960, 720}, false},
    {"3840x2160 asked large", {2560, 1920}, {3840, 2120}, {2560, 1920}, false},
    {"3840x2160 asked too large", {3200, 2400}, {3840, 2120}, {2560, 1920}, true},
    {"portrait 768x1366", {960, 720}, {768, 1326}, {640, 480}, true},
    {"wide but low ask", {2000, 300}, {1366, 740}, {320, 240}, true},
    {"not 4:3, shrunk to a multiple", {1280, 1000}, {1280, 770}, {960, 720}, true},
    {"smaller than one step", {960, 720}, {300, 220}, {320, 240}, true},
    {"a step wide, not high", {960, 720}, {700, 230}, {700, 240}, true},
};

TEST(WindowFit, TheFirstWindowFitsTheFreeAreaPreferringWholeSteps) {
    for (const FitCase& fit : FITS) {
        SCOPED_TRACE(fit.screen);
        bool shrunk = !fit.shrunk;
        WindowSize size = fitWindow(fit.wanted, fit.usable, shrunk);
        EXPECT_EQ(size.width, fit.opens.width);
        EXPECT_EQ(size.height, fit.opens.height);
        EXPECT_EQ(shrunk, fit.shrunk);
    }
}

// The offscreen driver's screen is 1024x768, all of it free.
TEST(WindowFit, ATooLargeWindowIsShrunkWithOneLine) {
    WindowSetup setup;
    setup.width = 1280;
    setup.height = 960;
    testing::internal::CaptureStderr();
    Backend* backend = startWindow(setup);
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(backend, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(gameWindow(), &width, &height);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(said, "kaplix: a 1280x960 window does not fit the screen's free 1024x768; it opens "
                    "at 960x720\n");
    int x = -1, y = -1;
    SDL_GetWindowPosition(gameWindow(), &x, &y);
    EXPECT_EQ(x, 32);
    EXPECT_EQ(y, 24);
    delete backend;
}

} // namespace
