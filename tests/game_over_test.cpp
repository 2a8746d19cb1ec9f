// The game-over sequence, filmed frame by frame on the virtual clock: the
// mosaic, the caption coming in, the end state with Smooth on and off, and a
// whole run from the title to a game over and back.

#include "display/game_over.h"
#include "display/well.h"
#include "machine/timing.h"
#include "state/artwork.h"
#include "state/game_state.h"
#include "tests/support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int MOSAIC_FRAMES = 179;
constexpr int CAPTION_FRAMES = 91;
constexpr int64_t A_DAY_NS = 24LL * 3600 * NS_PER_SECOND;

using Well = std::vector<uint8_t>; // 180 rows of 100, as the screen shows them

Well wellOnScreen() {
    Well well(WELL_BACKGROUND_SIZE);
    for (int y = 0; y < WELL.height; y++)
        std::memcpy(&well[WELL.width * y], FrameBuffer + SCREEN_WIDTH * (WELL.y + y) + WELL.x,
                    WELL.width);
    return well;
}

struct Frame {
    Well well;
    int64_t refresh;
    int keysPending;
};

// The headless machine, but every wait for the end of a retrace films the
// well: what the display shows in that refresh, before the frame's key is
// read.
class FilmingBackend : public Backend {
  public:
    explicit FilmingBackend(Backend* inner) : inner_(inner) {}
    int64_t now() override { return inner_->now(); }
    void sleepUntil(int64_t until, bool wakeOnKey) override {
        if (inRetrace(now()))
            frames.push_back({wellOnScreen(), refreshIndex(now()), keysPendingCount()});
        inner_->sleepUntil(until, wakeOnKey);
    }
    void poll() override { inner_->poll(); }
    uint32_t secondsOfDay() override { return inner_->secondsOfDay(); }

    std::vector<Frame> frames;

  private:
    Backend* inner_;
};

// An empty well on a made-up picture, with a few blocks, and the machine out
// of the retrace, so that the first frame is filmed like every other.
class GameOver : public ::testing::Test {
  protected:
    void SetUp() override { start({}); }
    void start(const std::vector<ScriptedKey>& keys) {
        camera = new FilmingBackend(createHeadlessBackend({keys, A_DAY_NS, 0}));
        startMachine(camera);
        startEmptyWell();
        fillWell({"..3.......", "1122233.44", "1222.33444"});
        redrawWell();
        optionFlags = OptionFlags();
        waitRetraceEnd();
        camera->frames.clear();
        before.assign(FrameBuffer, FrameBuffer + FRAME_BUFFER_SIZE);
        capture = wellOnScreen();
    }
    FilmingBackend* camera = nullptr;
    std::vector<uint8_t> before; // the whole screen before the sequence
    Well capture;                // the well before the sequence
};

// Step n as the design states it, from a copy: pixel (x, y) takes pixel
// (n (x / n), n (y / n)) of the picture before the step.
Well mosaicStep(const Well& picture, int n) {
    Well next(picture.size());
    for (int y = 0; y < WELL.height; y++)
        for (int x = 0; x < WELL.width; x++)
            next[WELL.width * y + x] = picture[WELL.width * (n * (y / n)) + n * (x / n)];
    return next;
}

const uint8_t* captionRow(int row) {
    return GameOverCaption + CAPTION_WIDTH * row;
}

// What well row y shows in caption frame f: a row of a word, the capture
// uncovered behind the words, or the flat colour of the mosaic between them.
enum class Shows { TopWord, BottomWord, Capture, Flat };
Shows rowInCaptionFrame(int f, int y) {
    int top = f - 15, bottom = 189 - f;
    if (y >= top && y < top + 24)
        return Shows::TopWord;
    if (y >= bottom && y < bottom + 24)
        return Shows::BottomWord;
    if (y < top || y >= bottom + 24)
        return Shows::Capture;
    return Shows::Flat;
}

void expectCaptionFrame(const Well& well, int f, const Well& capture) {
    const Well flat(WELL.width, capture[0]);
    for (int y = WELL.y; y < WELL.y + WELL.height; y++) {
        const uint8_t* shown = &well[WELL.width * (y - WELL.y)];
        const uint8_t* expected = nullptr;
        switch (rowInCaptionFrame(f, y)) {
        case Shows::TopWord:
            expected = captionRow(y - (f - 15));
            break;
        case Shows::BottomWord:
            expected = captionRow(24 + y - (189 - f));
            break;
        case Shows::Capture:
            expected = &capture[WELL.width * (y - WELL.y)];
            break;
        case Shows::Flat:
            expected = flat.data();
            break;
        }
        ASSERT_EQ(std::memcmp(shown, expected, WELL.width), 0) << "frame " << f << ", y " << y;
    }
}

} // namespace

// Each step from the one before it, as the sequence takes them, on a picture
// whose every pixel differs from its neighbours.
TEST_F(GameOver, AMosaicStepGivesEveryPixelTheTopLeftOfItsBlock) {
    for (int i = 0; i < WELL_BACKGROUND_SIZE; i++)
        WellBackground[i] = static_cast<uint8_t>(i * 31 + i / 100);
    Well picture(WellBackground, WellBackground + WELL_BACKGROUND_SIZE);
    std::vector<uint8_t> screen(FrameBuffer, FrameBuffer + FRAME_BUFFER_SIZE);
    std::vector<uint8_t> work(WorkBuffer, WorkBuffer + WORK_BUFFER_SIZE);
    auto step = [](int n) {
        Well well(WELL_BACKGROUND_SIZE);
        for (int y = 0; y < WELL.height; y++)
            std::memcpy(&well[WELL.width * y], mosaicRow(y, n), WELL.width);
        return well;
    };

    Well mosaic = picture;
    for (int n = 2; n <= 7; n++) {
        pixelateWellBackground(n);
        mosaic = mosaicStep(mosaic, n);
        ASSERT_EQ(step(n), mosaic) << "n = " << n;
    }
    // The last block row is five rows tall and the last block column two wide.
    Well seventh = step(7);
    for (int y = 175; y < 180; y++)
        for (int x = 98; x < 100; x++)
            EXPECT_EQ(seventh[100 * y + x], seventh[100 * 175 + 98]) << x << ", " << y;
    EXPECT_NE(seventh[100 * 174 + 97], seventh[100 * 175 + 98]);

    for (int n = 8; n <= 180; n++)
        pixelateWellBackground(n);
    EXPECT_EQ(step(180), Well(WELL_BACKGROUND_SIZE, picture[0]));
    EXPECT_EQ(std::vector<uint8_t>(FrameBuffer, FrameBuffer + FRAME_BUFFER_SIZE), screen);
    EXPECT_EQ(std::vector<uint8_t>(WorkBuffer, WorkBuffer + WORK_BUFFER_SIZE), work);
}

// 179 mosaic frames, each on the last; then 91 caption frames; one a refresh.
TEST_F(GameOver, WithSmoothOnTheWellDissolvesAndTheCaptionUncoversIt) {
    showGameOver();
    const std::vector<Frame>& frames = camera->frames;
    ASSERT_EQ(frames.size(), static_cast<size_t>(MOSAIC_FRAMES + CAPTION_FRAMES));
    for (size_t i = 1; i < frames.size(); i++)
        EXPECT_EQ(frames[i].refresh, frames[i - 1].refresh + 1) << i;

    Well mosaic = capture;
    for (int n = 2; n <= 180; n++) {
        mosaic = mosaicStep(mosaic, n);
        ASSERT_EQ(frames[n - 2].well, mosaic) << "n = " << n;
    }
    EXPECT_EQ(mosaic, Well(WELL_BACKGROUND_SIZE, capture[0]));
    // n = 100 leaves two bands, rows 0 to 99 and 100 to 179.
    EXPECT_EQ(frames[98].well[0], frames[98].well[WELL.width * 99 + 99]);
    EXPECT_EQ(frames[98].well[WELL.width * 100], frames[98].well[WELL_BACKGROUND_SIZE - 1]);

    // How many rows of each kind frames 0, 1, 24, 25 and 90 show.
    struct Counts {
        int frame, topWord, bottomWord, capture;
    };
    for (Counts c : {Counts{0, 0, 0, 0}, Counts{1, 1, 1, 0}, Counts{24, 24, 24, 0},
                     Counts{25, 24, 24, 2}, Counts{90, 24, 24, 132}}) {
        int counted[4] = {};
        for (int y = WELL.y; y < WELL.y + WELL.height; y++)
            counted[static_cast<int>(rowInCaptionFrame(c.frame, y))]++;
        EXPECT_EQ(counted[0], c.topWord) << "frame " << c.frame;
        EXPECT_EQ(counted[1], c.bottomWord) << "frame " << c.frame;
        EXPECT_EQ(counted[2], c.capture) << "frame " << c.frame;
    }
    for (int f = 0; f < CAPTION_FRAMES; f++)
        expectCaptionFrame(frames[MOSAIC_FRAMES + f].well, f, capture);
}

TEST_F(GameOver, TheEndStateWithSmoothOnAndOff) {
    for (bool smoothOff : {false, true}) {
        SCOPED_TRACE(smoothOff ? "Smooth off" : "Smooth on");
        start({});
        optionFlags.smoothOff = smoothOff;
        Well background(WellBackground, WellBackground + WELL_BACKGROUND_SIZE);
        int64_t began = machineNanoseconds();
        showGameOver();
        std::vector<uint8_t> expected = before;
        for (int i = 0; i < CAPTION_HEIGHT; i++)
            std::memcpy(&expected[SCREEN_WIDTH * (75 + i) + WELL.x], captionRow(i), CAPTION_WIDTH);
        EXPECT_EQ(std::vector<uint8_t>(FrameBuffer, FrameBuffer + FRAME_BUFFER_SIZE), expected);
        Well left(WellBackground, WellBackground + WELL_BACKGROUND_SIZE);
        if (smoothOff) {
            EXPECT_EQ(machineNanoseconds(), began) << "no wait";
            EXPECT_TRUE(camera->frames.empty());
            EXPECT_EQ(left, background);
        } else {
            EXPECT_EQ(left, Well(WELL_BACKGROUND_SIZE, capture[0]));
            EXPECT_EQ(std::memcmp(WorkBuffer, capture.data(), WELL_BACKGROUND_SIZE), 0);
        }
    }
}

// Keys pressed meanwhile go one a frame and never shorten the sequence.
TEST_F(GameOver, EachFrameThrowsAwayOnePendingKey) {
    std::vector<ScriptedKey> keys;
    for (int i = 0; i < 15; i++)
        keys.push_back(keyAt(0, "x"));
    start(keys);
    ASSERT_EQ(keysPendingCount(), 15);
    showGameOver();
    const std::vector<Frame>& frames = camera->frames;
    ASSERT_EQ(frames.size(), static_cast<size_t>(MOSAIC_FRAMES + CAPTION_FRAMES));
    for (int i = 0; i <= 15; i++)
        EXPECT_EQ(frames[i].keysPending, 15 - i) << i;
    EXPECT_EQ(keysPendingCount(), 0);
}

// From the title through a game to the game over, and Esc back to the title.
TEST(GameOverRun, AFirstRunGoesFromTheTitleThroughAGameToTheGameOverAndBack) {
    std::string script = "400 enter\n1000 space\n3000 k p x\n";
    for (int i = 0; i < 11; i++)
        script += std::to_string(4000 + 700 * i) + " up\n";
    HeadlessRun over = runKaplix(script, 20000);
    ASSERT_EQ(over.status, 0) << over.errors;
    EXPECT_EQ(over.state["end"], "end-ms");
    ASSERT_EQ(over.screen.size(), 4u + FRAME_BUFFER_SIZE + PALETTE_BYTES);
    for (int i = 0; i < CAPTION_HEIGHT; i++)
        ASSERT_EQ(std::memcmp(&over.screen[4 + SCREEN_WIDTH * (75 + i) + WELL.x], captionRow(i),
                              CAPTION_WIDTH),
                  0)
            << "caption row " << i;

    HeadlessRun back = runKaplix(script + "20000 esc\n", 22000);
    ASSERT_EQ(back.status, 0) << back.errors;
    EXPECT_EQ(back.state["end"], "end-ms");
    EXPECT_EQ(back.state["score"], 0);
    EXPECT_EQ(back.state["recordInitials"], "KPX");
    EXPECT_EQ(back.state["recordScore"], over.state["recordScore"]);
    std::vector<uint8_t> title(TitlePicture, TitlePicture + TITLE_PIXELS);
    for (int y = 168; y < 184; y++)
        for (int x = 121; x < 137; x++)
            title[SCREEN_WIDTH * y + x] ^= 15;
    for (int left : {102, 198, 294})
        for (int y = 190; y < 194; y++)
            std::memset(&title[SCREEN_WIDTH * y + left], 12, 4);
    EXPECT_EQ(std::memcmp(&back.screen[4], title.data(), TITLE_PIXELS), 0)
        << "the title with level 0 marked and every option on";
}
