// The reduced-flashing filter on the game's own strobes, frame by frame at
// the refresh rate: the fatal flash, the row blink and the bonus band, and
// the bonus fade to white, which is slow enough to pass untouched.

#include "backends/presentation/flash_limiter.h"
#include "machine/text_screen.h"
#include "machine/timing.h"
#include "state/screen_layout.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t GREY = 0xFFAAAAAAu;
constexpr uint32_t PINK = 0xFFFFAAAAu;
constexpr uint32_t CYAN = 0xFF00AAAAu;

using Frame = std::vector<uint32_t>;

struct Size {
    int width, height;
};
constexpr Size GRAPHICS = {SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr Size TEXT = {TEXT_SCREEN_WIDTH, TEXT_SCREEN_HEIGHT};

// What the window showed at each refresh.
struct Shown {
    std::vector<Frame> frames;
    std::vector<int64_t> times;
};

// The frame as the display holds it: indices into a palette of its colours,
// of which the game's frames have no more than a palette's worth.
void indexColours(const Frame& frame, std::vector<uint8_t>& indices,
                  std::vector<uint32_t>& palette) {
    palette.assign(FlashLimiter::PALETTE_SIZE, BLACK);
    indices.resize(frame.size());
    std::map<uint32_t, uint8_t> known;
    for (size_t i = 0; i < frame.size(); i++) {
        auto found = known.find(frame[i]);
        if (found == known.end()) {
            ASSERT_LT(known.size(), palette.size()) << "more colours than a palette holds";
            uint8_t index = static_cast<uint8_t>(known.size());
            palette[index] = frame[i];
            found = known.emplace(frame[i], index).first;
        }
        indices[i] = found->second;
    }
}

// Feeds the limiter one frame a refresh, as the window offers them.
class Screen {
  public:
    explicit Screen(FlashSetting setting = FlashSetting::Reduced) : limiter_(setting) {}
    void show(const Frame& frame, Size size) {
        std::vector<uint8_t> indices;
        std::vector<uint32_t> palette;
        indexColours(frame, indices, palette);
        Frame out(frame.size());
        limiter_.filter(indices.data(), palette.data(), size.width, size.height, refresh_,
                        out.data());
        shown_.frames.push_back(out);
        shown_.times.push_back(refreshStart(refresh_++));
    }
    void repeat(const Frame& frame, Size size, int refreshes) {
        for (int i = 0; i < refreshes; i++)
            show(frame, size);
    }
    // A host that shows no frame for a while.
    void skip(int refreshes) { refresh_ += refreshes; }
    bool holding() const { return limiter_.holding(); }
    const Frame& last() const { return shown_.frames.back(); }
    Shown& shown() { return shown_; }

  private:
    FlashLimiter limiter_;
    int64_t refresh_ = 0;
    Shown shown_;
};

// The most swings any block of the shown frames makes within one second, by
// the same measure of a swing, over every pixel: a flash is two of them.
int mostSwingsInASecond(const Shown& shown, Size size) {
    int most = 0;
    for (int block = 0; block < FlashLimiter::COLUMNS * FlashLimiter::ROWS; block++) {
        int column = block % FlashLimiter::COLUMNS, row = block / FlashLimiter::COLUMNS;
        int x0 = column * size.width / FlashLimiter::COLUMNS;
        int x1 = (column + 1) * size.width / FlashLimiter::COLUMNS;
        int y0 = row * size.height / FlashLimiter::ROWS;
        int y1 = (row + 1) * size.height / FlashLimiter::ROWS;
        std::vector<int64_t> swings;
        for (size_t f = 1; f < shown.frames.size(); f++) {
            size_t pixels = static_cast<size_t>(size.width) * size.height;
            if (shown.frames[f].size() != pixels || shown.frames[f - 1].size() != pixels)
                continue;
            int swinging = 0, all = 0;
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++) {
                    size_t at = static_cast<size_t>(y) * size.width + x;
                    uint32_t was = shown.frames[f - 1][at], is = shown.frames[f][at];
                    swinging += was != is && isFlashSwing(was, is);
                    all++;
                }
            if (swinging * 10 >= all)
                swings.push_back(shown.times[f]);
        }
        for (size_t i = 0; i < swings.size(); i++) {
            int within = 0;
            for (size_t j = i; j < swings.size() && swings[j] - swings[i] < NS_PER_SECOND; j++)
                within++;
            most = std::max(most, within);
        }
    }
    return most;
}

// A text page with a message, in the two colours the palette gives it.
Frame textFrame(uint32_t paper, uint32_t ink) {
    char page[TEXT_ROWS][TEXT_COLUMNS];
    std::memset(page, ' ', sizeof page);
    const char message[] = "kaplix: cannot save /home/p/KAPLIX.CFG: No space left on device";
    std::memcpy(page[0], message, sizeof message - 1);
    Frame frame(TEXT.width * TEXT.height);
    renderTextPage(page, paper, ink, frame.data());
    return frame;
}

Frame filled(uint32_t colour) {
    return Frame(GRAPHICS.width * GRAPHICS.height, colour);
}

// A picture of the kind behind the well: dark blue stripes.
Frame picture() {
    Frame frame = filled(BLACK);
    for (int i = 0; i < FRAME_BUFFER_SIZE; i++)
        frame[i] = (i / SCREEN_WIDTH) % 4 < 2 ? 0xFF102060u : 0xFF183080u;
    return frame;
}

void fillBand(Frame& frame, int y0, int rows, const std::function<uint32_t(int, int)>& colour) {
    for (int y = y0; y < y0 + rows; y++)
        for (int x = WELL.x; x < WELL.x + WELL.width; x++)
            frame[y * SCREEN_WIDTH + x] = colour(x, y);
}

uint32_t tileColour(int x, int y) {
    return (x % CELL_WIDTH == 0 || y % CELL_HEIGHT == 0) ? 0xFF806020u : 0xFFF0C040u;
}

} // namespace

TEST(FlashLimiter, TheFatalFlashAfterAFailedSaveStaysRedWithItsMessageReadable) {
    Screen screen;
    screen.repeat(filled(BLACK), GRAPHICS, 10);
    screen.repeat(textFrame(BLACK, GREY), TEXT, 2);
    Frame red = textFrame(RED, PINK), black = textFrame(BLACK, CYAN);
    for (int i = 0; i < 3 * 70; i++)
        screen.show(i % 2 ? black : red, TEXT);
    EXPECT_EQ(screen.last(), red);
    EXPECT_TRUE(screen.holding());
    Shown& shown = screen.shown();
    for (size_t f = shown.frames.size() - 200; f < shown.frames.size(); f++)
        ASSERT_EQ(shown.frames[f], red) << "steady from the first red on";
    EXPECT_LE(mostSwingsInASecond(shown, TEXT), 1);
}

TEST(FlashLimiter, TheFatalFlashOverAMissingPictureStaysRed) {
    Screen screen;
    screen.repeat(filled(BLACK), GRAPHICS, 30);
    for (int i = 0; i < 2 * 70; i++)
        screen.show(filled(i % 2 ? BLACK : RED), GRAPHICS);
    EXPECT_EQ(screen.last(), filled(RED));
    EXPECT_LE(mostSwingsInASecond(screen.shown(), GRAPHICS), 1);
}

// Twenty blinks of one refresh each state, then the row is gone and the well
// above has come down: the screen catches up once the band keeps still.
TEST(FlashLimiter, TheRowBlinkHoldsStillThenCatchesUp) {
    for (int bandY : {WELL.y + 10 * CELL_HEIGHT, WELL.y + 15 * CELL_HEIGHT + 4}) {
        SCOPED_TRACE(bandY);
        Frame withRow = picture(), withoutRow = picture(), after = picture();
        fillBand(withRow, bandY, CELL_HEIGHT, tileColour);
        fillBand(after, bandY, CELL_HEIGHT, [](int, int) { return 0xFF102060u; });
        Screen screen;
        screen.repeat(withRow, GRAPHICS, 30);
        for (int n = 0; n < 20; n++) {
            screen.show(withoutRow, GRAPHICS);
            screen.show(withRow, GRAPHICS);
        }
        screen.show(after, GRAPHICS);
        EXPECT_TRUE(screen.holding());
        screen.repeat(after, GRAPHICS, 20);
        EXPECT_FALSE(screen.holding());
        EXPECT_EQ(screen.last(), after);
        EXPECT_LE(mostSwingsInASecond(screen.shown(), GRAPHICS), 2);
    }
}

// The band of spent rows flashes white and black for 100 refreshes.
TEST(FlashLimiter, TheBonusBandFlashHoldsStill) {
    Frame well = picture();
    int bandY = WELL.y + 16 * CELL_HEIGHT;
    fillBand(well, bandY, 4 * CELL_HEIGHT, tileColour);
    Frame white = well, black = well;
    fillBand(white, bandY, 4 * CELL_HEIGHT, [](int, int) { return WHITE; });
    fillBand(black, bandY, 4 * CELL_HEIGHT, [](int, int) { return BLACK; });
    Screen screen;
    screen.repeat(well, GRAPHICS, 30);
    for (int n = 0; n < 50; n++) {
        screen.show(white, GRAPHICS);
        screen.show(black, GRAPHICS);
    }
    screen.repeat(picture(), GRAPHICS, 20);
    EXPECT_EQ(screen.last(), picture());
    EXPECT_LE(mostSwingsInASecond(screen.shown(), GRAPHICS), 2);
}

// Four rows at once fade the whole screen to white and back, a step a
// refresh: one slow flash, shown as it is. So is a piece moving by.
TEST(FlashLimiter, TheBonusFadeToWhiteAndAMovingPiecePassUntouchedInBothSettings) {
    auto fadedToWhite = [](int step) {
        Frame frame = picture();
        for (uint32_t& pixel : frame) {
            uint32_t out = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                int v = (pixel >> shift) & 255;
                out |= static_cast<uint32_t>(v + (255 - v) * step / 22) << shift;
            }
            pixel = out;
        }
        return frame;
    };
    std::vector<Frame> given;
    for (int step = 0; step <= 22; step++)
        given.push_back(fadedToWhite(step));
    for (int step = 22; step >= 0; step--)
        given.push_back(fadedToWhite(step));
    // A piece falls a row a tick down the well, as fast as any level drops it.
    for (int row = 0; row < 18; row++) {
        Frame frame = picture();
        fillBand(frame, WELL.y + row * CELL_HEIGHT, 2 * CELL_HEIGHT, [](int x, int y) {
            return x < WELL.x + 2 * CELL_WIDTH ? tileColour(x, y) : 0xFF102060u;
        });
        for (int refresh = 0; refresh < 4; refresh++)
            given.push_back(frame);
    }
    for (FlashSetting setting : {FlashSetting::General, FlashSetting::Reduced}) {
        Screen screen(setting);
        for (const Frame& frame : given) {
            screen.show(frame, GRAPHICS);
            ASSERT_EQ(screen.last(), frame) << &frame - given.data();
        }
    }
}

// A host too busy to show every refresh shows the flash a few refreshes a
// state, irregularly, up to seconds a state: with reduced flashing it still
// holds red from the strobe's second swing back on.
TEST(FlashLimiter, OnABusyHostReducedFlashingStillHoldsTheFatalFlashRed) {
    for (int most : {3, 6, 13, 20, 150}) {
        SCOPED_TRACE(most);
        Screen screen;
        screen.repeat(filled(BLACK), GRAPHICS, 10);
        uint32_t lcg = 7;
        for (int i = 0; i < 24; i++) {
            screen.show(filled(i % 2 ? BLACK : RED), GRAPHICS);
            lcg = lcg * 1103515245u + 12345u;
            screen.skip(static_cast<int>((lcg >> 16) % most));
            if (i >= 2) {
                ASSERT_EQ(screen.last(), filled(RED)) << i;
            }
        }
    }
}

// By default a strobe shows as a slow blink: it keeps changing, never more
// than three flashes in a second; a busy host changes nothing of that.
TEST(FlashLimiter, ByDefaultTheFatalFlashBlinksSlowly) {
    for (int most : {1, 4, 13}) {
        SCOPED_TRACE(most);
        Screen screen(FlashSetting::General);
        screen.repeat(textFrame(BLACK, GREY), TEXT, 2);
        Frame red = textFrame(RED, PINK), black = textFrame(BLACK, CYAN);
        uint32_t lcg = 3;
        for (int refresh = 0; refresh < 3 * 70;) {
            screen.show(refresh % 2 ? black : red, TEXT);
            lcg = lcg * 1103515245u + 12345u;
            int gap = 1 + static_cast<int>((lcg >> 16) % most);
            screen.skip(gap - 1);
            refresh += gap;
        }
        int swings = mostSwingsInASecond(screen.shown(), TEXT);
        EXPECT_LE(swings, 2 * FlashLimiter::FLASHES_PER_SECOND);
        EXPECT_GE(swings, 2) << "it still blinks";
    }
}

// The filter sits in the window alone: a run, here through the fatal flash
// of a missing picture, is the same byte for byte with it asked for or not.
TEST(FlashLimiter, TheGameRunsTheSameWithReducedFlashingOnOrOff) {
    std::string noPictures = temporaryDirectory();
    const std::string script = "1500 enter\n6000 x\n";
    HeadlessRun off = runKaplix(script, 20000, {"--data-dir", noPictures});
    HeadlessRun on = runKaplix(script, 20000, {"--data-dir", noPictures, "--reduced-flashing"});
    ASSERT_EQ(off.status, 1) << off.errors;
    ASSERT_EQ(on.status, 1) << on.errors;
    EXPECT_EQ(off.state["end"], "fatal");
    EXPECT_EQ(on.state, off.state);
    EXPECT_EQ(on.screen, off.screen);
    EXPECT_NE(on.errors.find("cannot open the background picture KBACK0.KPX"), std::string::npos);
}

// A screen that shows fewer frames than it is given (the page, at the
// browser's pace) judges every frame and writes one now and then: what it
// writes is what filter would have shown for the last frame, through its own
// colour order, and the version moves exactly when that may differ.
TEST(FlashLimiter, AFrameWrittenNowAndThenIsTheOneFilterShows) {
    auto swapped = [](uint32_t argb) {
        return (argb & 0xFF00FF00u) | ((argb & 0xFFu) << 16) | ((argb >> 16) & 0xFFu);
    };
    Frame withRow = picture(), withoutRow = picture();
    fillBand(withRow, WELL.y + 10 * CELL_HEIGHT, CELL_HEIGHT, tileColour);
    std::vector<Frame> frames(30, withRow);
    for (int n = 0; n < 20; n++) {
        frames.push_back(withoutRow);
        frames.push_back(withRow);
    }
    frames.insert(frames.end(), 40, withoutRow);
    // The whole screen swings at once, every block let through.
    frames.insert(frames.end(), 10, filled(BLACK));
    frames.insert(frames.end(), 10, filled(WHITE));
    FlashLimiter everyFrame(FlashSetting::Reduced), nowAndThen(FlashSetting::Reduced);
    bool heldOne = false;
    uint64_t version = 0, writtenVersion = 0;
    Frame lastWritten;
    for (size_t f = 0; f < frames.size(); f++) {
        SCOPED_TRACE(f);
        std::vector<uint8_t> indices;
        std::vector<uint32_t> palette;
        indexColours(frames[f], indices, palette);
        Frame expected(frames[f].size()), written(frames[f].size());
        everyFrame.filter(indices.data(), palette.data(), GRAPHICS.width, GRAPHICS.height, f,
                          expected.data());
        nowAndThen.judgeFrame(indices.data(), palette.data(), GRAPHICS.width, GRAPHICS.height, f);
        heldOne |= nowAndThen.holding();
        bool same = f > 0 && frames[f] == frames[f - 1] && !nowAndThen.holding();
        if (same) {
            EXPECT_EQ(nowAndThen.shownVersion(), version) << "the same frame again";
        }
        version = nowAndThen.shownVersion();
        if (f % 3 != 0)
            continue;
        nowAndThen.render(written.data(), swapped);
        for (uint32_t& colour : expected)
            colour = swapped(colour);
        ASSERT_EQ(written, expected);
        if (version == writtenVersion) {
            ASSERT_EQ(written, lastWritten) << "a new picture under the same version";
        }
        writtenVersion = version;
        lastWritten = written;
    }
    EXPECT_TRUE(heldOne) << "the blink was held, so blocks showed older colours";
}
