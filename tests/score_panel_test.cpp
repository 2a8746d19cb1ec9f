// The score panel's fields and the record: when it is beaten, the initials
// entry between the two record panels, and the screen restored after it.

#include "machine/timing.h"
#include "rules/score_panel.h"
#include "state/artwork.h"
#include "state/game_state.h"
#include "tests/support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint16_t BLANK = 25;

// Whether the 9 x 14 cell at (x, y) shows the glyph; indices beyond the font
// show the blank one.
bool shows(int x, int y, uint16_t glyph) {
    if (glyph >= GLYPH_COUNT)
        glyph = BLANK;
    for (int row = 0; row < GLYPH_HEIGHT; row++)
        if (std::memcmp(FrameBuffer + 320 * (y + row) + x,
                        GlyphFont + GLYPH_BAND_SIZE * (glyph / 26) + GLYPH_BAND_STRIDE * row +
                            9 * (glyph % 26),
                        GLYPH_WIDTH) != 0)
            return false;
    return true;
}

void expectField(int x, int y, const std::vector<uint16_t>& glyphs) {
    for (size_t i = 0; i < glyphs.size(); i++)
        EXPECT_TRUE(shows(x + 9 * static_cast<int>(i), y, glyphs[i]))
            << "x " << x << " y " << y << " #" << i;
}

std::vector<uint8_t> screen() {
    return std::vector<uint8_t>(FrameBuffer, FrameBuffer + 64000);
}

// The panel column, x 87 to 232, but for the ends of the score fields that
// reach into it and are redrawn meanwhile.
bool columnRestored(const std::vector<uint8_t>& before) {
    for (int y = 0; y < 200; y++)
        for (int x = 87; x <= 232; x++) {
            bool field = x <= 98 && ((y >= 11 && y <= 51) || (y >= 65 && y <= 78));
            if (!field && before[320 * y + x] != FrameBuffer[320 * y + x])
                return false;
        }
    return true;
}

class ScorePanel : public ::testing::Test {
  protected:
    void start(const std::vector<ScriptedKey>& keys = {}) {
        startHeadless(keys);
        startEmptyWell();
    }
};

} // namespace

TEST_F(ScorePanel, FieldsShowTheirGlyphsAndOversizedValuesTheirLeadingQuotient) {
    struct Case {
        int32_t score;
        std::vector<uint16_t> scoreGlyphs;
        int16_t rows;
        std::vector<uint16_t> rowGlyphs;
        int16_t level;
    };
    const uint16_t NEG = 0xffff; // a negative digit: beyond the font
    const Case cases[] = {
        {987, {0, 0, 9, 8, 7}, 5, {0, 0, 5}, 0},
        {100000, {10, 0, 0, 0, 0}, 1000, {10, 0, 0}, 10},
        {120345, {12, 0, 3, 4, 5}, 999, {9, 9, 9}, 14},
        {-15, {0, 0, 0, NEG, NEG}, 0, {0, 0, 0}, 51},
        {-123456, {NEG, NEG, NEG, NEG, NEG}, 5300, {53, 0, 0}, 60},
    };
    for (const Case& c : cases) {
        start();
        gameState.score = c.score;
        gameState.rowsCleared = c.rows;
        gameState.level = c.level;
        updatePanelAndTakeInitials();
        expectField(54, 38, c.scoreGlyphs);
        expectField(63, 65, c.rowGlyphs);
        expectField(72, 92, {static_cast<uint16_t>(c.level)});
        expectField(17, 11, {'T' - 39, 'O' - 39, 'P' - 39});
    }
}

TEST_F(ScorePanel, TheRecordNeedsAHigherScoreAndAsksForInitialsOncePerGame) {
    start();
    gameState.recordScore = 100;
    for (int32_t score : {-5, 100}) {
        gameState.score = score;
        updatePanelAndTakeInitials();
        EXPECT_EQ(gameState.recordScore, 100);
        EXPECT_EQ(gameState.recordChanged, false);
        EXPECT_EQ(gameState.recordState, RecordState::Unbeaten);
    }
    // Already taken: the record follows without stopping the game.
    gameState.recordState = RecordState::InitialsTaken;
    gameState.score = 250;
    updatePanelAndTakeInitials();
    EXPECT_EQ(gameState.recordScore, 250);
    EXPECT_EQ(gameState.recordChanged, true);
    expectField(54, 11, {0, 0, 2, 5, 0});
}

// The keys typed while the panels slide in are thrown away; then only
// letters count, lower case as capitals.
TEST_F(ScorePanel, TheInitialsEntryTakesThreeLettersAndRestoresTheScreen) {
    for (bool smoothOff : {false, true}) {
        start({keyAt(500, "z"), keyAt(2000, "a"), keyAt(2000, "1"), keyAt(2000, "esc"),
               keyAt(2000, "enter"), keyAt(2000, "up"), keyAt(2100, "B"), keyAt(2200, "c")});
        optionFlags.smoothOff = smoothOff;
        gameState = GameState();
        gameState.score = 42;
        std::vector<uint8_t> before = screen();
        updatePanelAndTakeInitials();
        EXPECT_EQ(std::string(gameState.recordInitials, gameState.recordInitials + 3),
                  smoothOff ? "ZAB" : "ABC");
        EXPECT_EQ(gameState.recordScore, 42);
        EXPECT_EQ(gameState.recordState, RecordState::InitialsTaken);
        EXPECT_EQ(gameState.recordChanged, true);
        EXPECT_TRUE(columnRestored(before)) << "smoothOff " << int(smoothOff);
        expectField(17, 11,
                    {static_cast<uint16_t>(gameState.recordInitials[0] - 39),
                     static_cast<uint16_t>(gameState.recordInitials[1] - 39),
                     static_cast<uint16_t>(gameState.recordInitials[2] - 39)});
        // A second rise of the score in the same game asks nothing.
        gameState.score = 50;
        updatePanelAndTakeInitials();
        EXPECT_EQ(gameState.recordScore, 50);
    }
}

TEST_F(ScorePanel, ThePanelsSlideInOverAHundredAndTwoRefreshesAndOutOverFortyThree) {
    start({keyAt(3000, "x"), keyAt(3000, "y"), keyAt(3000, "z")});
    gameState = GameState();
    gameState.score = 1;
    std::vector<uint8_t> before = screen();
    updatePanelAndTakeInitials();
    // In from refresh 1 to 102, the letters at 3 s, out in 43 more.
    int64_t lettersAt = refreshIndex(3000 * NS_PER_MS);
    EXPECT_EQ(refreshIndex(machineNanoseconds()), lettersAt + 43);
    EXPECT_TRUE(columnRestored(before));
}

TEST(ReadInitial, IgnoresEverythingButLetters) {
    startHeadless({keyAt(0, "scan:0:char:200"), keyAt(0, "scan:0:char:96"), keyAt(0, "9"),
                   keyAt(0, "scan:0:char:123"), keyAt(0, "q")});
    EXPECT_EQ(readInitial(), 'Q');
}
