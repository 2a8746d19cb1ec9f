// The first window against the screens players have: it must fit what the
// panels leave free, and say so when it cannot be as large as asked.
#include "backends/window/window_fit.h"
#include "backends/window/window_present.h"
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

struct IntegerCase {
    int windowWidth, windowHeight;
    SDL_Rect image;
};

// Whole dots only: 3 across and 3.6 down on average at 960 x 720, 5 x 6 at
// 1600 x 1200, black around whatever the multiple leaves.
const IntegerCase INTEGER_LAYOUTS[] = {
    {960, 720, {0, 0, 960, 720}},
    {1000, 700, {180, 110, 640, 480}},
    {1700, 1250, {50, 25, 1600, 1200}},
};

TEST(WindowScale, IntegerShowsWholeDotsOnlyWithBlackAround) {
    WindowSetup setup;
    setup.scale = PictureScale::Integer;
    Backend* backend = startWindow(setup);
    ASSERT_NE(backend, nullptr);
    showQuadrants();
    for (const IntegerCase& layout : INTEGER_LAYOUTS) {
        SCOPED_TRACE(std::to_string(layout.windowWidth) + "x" +
                     std::to_string(layout.windowHeight));
        SDL_SetWindowSize(gameWindow(), layout.windowWidth, layout.windowHeight);
        waitNextRetrace();
        Shown shown = readShown();
        ASSERT_EQ(shown.width, layout.windowWidth);
        ASSERT_EQ(shown.height, layout.windowHeight);
        const SDL_Rect& image = layout.image;
        // Every dot is one of the picture's colours, never a blend; each
        // column of pixels is equally wide, each row of pixels in place.
        int multiple = image.w / SCREEN_WIDTH;
        int wrong = 0, blends = 0, black = 0;
        for (int y = 0; y < shown.height; y++)
            for (int x = 0; x < shown.width; x++) {
                uint32_t dot = shown.at(x, y);
                if (x < image.x || x >= image.x + image.w || y < image.y ||
                    y >= image.y + image.h) {
                    black += dot != BLACK;
                    continue;
                }
                blends += dot != WHITE && dot != RED && dot != BLUE;
                int row = (y - image.y) * SCREEN_HEIGHT / image.h;
                int nextRow = ((y - image.y) + 1) * SCREEN_HEIGHT / image.h;
                if (row == nextRow)
                    wrong += dot != quadrantColour((x - image.x) / multiple, row);
            }
        EXPECT_EQ(blends, 0);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(black, 0);
        // The white top row is whole lines, 6m/5 of them rounded either way.
        int x = image.x + image.w / 4, white = 0;
        while (shown.at(x, image.y + white) == WHITE)
            white++;
        EXPECT_GE(white * 5, multiple * 6 - 4);
        EXPECT_LE(white * 5, multiple * 6 + 4);
        if (multiple % 5 == 0) {
            EXPECT_EQ(white * 5, multiple * 6);
        }
    }
    delete backend;
}

} // namespace

namespace {

struct ClickPlaceCase {
    const char* what;
    SDL_Point points, pixels; // the window's size in points and in drawn pixels
    PictureScale scale;
    SDL_Point click;                // in points, as SDL's mouse events give it
    std::optional<SDL_Point> drawn; // the pixel of the 320 x 200 screen
};

// A HiDPI window draws more pixels than it has points: at an integer scale
// the picture's whole multiple, and so its place, is that of the pixels.
// clang-format off
const ClickPlaceCase CLICK_PLACES[] = {
    {"1:1 top left",               {960, 720},  {960, 720},   PictureScale::Sharp,   {0, 0},     SDL_Point{0, 0}},
    {"1:1 bottom right",           {960, 720},  {960, 720},   PictureScale::Sharp,   {959, 719}, SDL_Point{319, 199}},
    {"2x integer top left",        {500, 400},  {1000, 800},  PictureScale::Integer, {10, 20},   SDL_Point{0, 0}},
    {"2x integer left of it",      {500, 400},  {1000, 800},  PictureScale::Integer, {9, 20},    std::nullopt},
    {"2x integer middle",          {500, 400},  {1000, 800},  PictureScale::Integer, {250, 200}, SDL_Point{160, 100}},
    {"2x integer bottom right",    {500, 400},  {1000, 800},  PictureScale::Integer, {489, 379}, SDL_Point{319, 199}},
    {"2x integer filled",          {640, 480},  {1280, 960},  PictureScale::Integer, {320, 240}, SDL_Point{160, 100}},
    {"2x integer x5 top left",     {1000, 700}, {2000, 1400}, PictureScale::Integer, {100, 50},  SDL_Point{0, 0}},
    {"2x integer x5 bottom right", {1000, 700}, {2000, 1400}, PictureScale::Integer, {899, 649}, SDL_Point{319, 199}},
    {"2x integer x5 below it",     {1000, 700}, {2000, 1400}, PictureScale::Integer, {500, 650}, std::nullopt},
    {"2x sharp middle",            {700, 500},  {1400, 1000}, PictureScale::Sharp,   {350, 250}, SDL_Point{160, 100}},
    {"2x sharp left edge",         {700, 500},  {1400, 1000}, PictureScale::Sharp,   {16, 250},  SDL_Point{0, 100}},
    {"2x sharp on the bar",        {700, 500},  {1400, 1000}, PictureScale::Sharp,   {15, 250},  std::nullopt},
};
// clang-format on

} // namespace

TEST(WindowScale, AClickFallsWhereThePictureIsInTheWindowsPixels) {
    for (const ClickPlaceCase& c : CLICK_PLACES) {
        SCOPED_TRACE(c.what);
        std::optional<SDL_Point> at =
            screenPointAt(c.click.x, c.click.y, c.points, c.pixels, c.scale);
        ASSERT_EQ(at.has_value(), c.drawn.has_value());
        if (at) {
            EXPECT_EQ(at->x, c.drawn->x);
            EXPECT_EQ(at->y, c.drawn->y);
        }
    }
}
