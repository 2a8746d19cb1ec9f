// Bonus rows: awarding them with their marks, the overflow, spending them,
// and the level change that brings the next picture.

#include "display/palette.h"
#include "display/well.h"
#include "machine/timing.h"
#include "rules/bonus_rows.h"
#include "state/board.h"
#include "state/game_state.h"
#include "tests/support.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

// A mark counts as lit only if both walls show it. Two pixels are read on each side: the top left
// one must be 12 and the one diagonally below it 15. Slot 0 starts at y 183, slot 19 at 183 - 171
// = 12.
bool markLit(int slot) {
    for (int x : {104, 214})
        if (FrameBuffer[320 * (183 - 9 * slot) + x] != 12 ||
            FrameBuffer[320 * (184 - 9 * slot) + x + 1] != 15)
            return false;
    return true;
}

// Counts the refresh boundaries crossed, not the states shown: work that begins and ends within
// one refresh gives 0, and a hundred states starting in the current refresh give 99.
int64_t refreshesDuring(void (*operation)()) {
    int64_t before = refreshIndex(machineNanoseconds());
    operation();
    return refreshIndex(machineNanoseconds()) - before;
}

// Column 10 stays empty, so no row is complete, and the digit differs from row to row, which shows
// where each row ends up after a deletion.
std::vector<std::string> numberedRows(int count) {
    std::vector<std::string> rows;
    for (int i = 0; i < count; i++)
        rows.push_back(std::string(9, char('0' + i % 7)) + ".");
    return rows;
}

class BonusRows : public ::testing::Test {
  protected:
    // The tests also call this themselves before each case, because the framework runs it just
    // once per test. The palette gets varied values from 0 to 49, so colours that a fade fails to
    // restore can be told from the originals.
    void SetUp() override {
        startHeadless();
        startEmptyWell();
        for (int i = 0; i < PALETTE_BYTES; i++)
            Palette[i] = static_cast<uint8_t>(i % 50);
    }
};

} // namespace

TEST_F(BonusRows, AwardsMarkPointsAndAtMostOneDeletedRow) {
    struct Case {
        int16_t bonusRows;
        bool backToBack;
        std::vector<int> marksLit;
        int awards;
        int16_t bonusRowsAfter;
        bool rowDeleted;
    };
    // A back-to-back bonus gives two awards. From 19, the first takes slot 19 and the second
    // overflows; from 20 both overflow, yet one row is deleted. The marks of earlier bonus rows
    // stay dark here because the count is set without drawing them.
    const Case cases[] = {
        {0, 0, {0}, 1, 1, false},
        {0, 1, {0, 1}, 2, 2, false},
        {19, 1, {19}, 2, 20, true},
        {20, 1, {}, 2, 20, true},
    };
    for (const Case& c : cases) {
        SetUp();
        fillWell(numberedRows(3));
        uint8_t colours[PALETTE_BYTES];
        std::memcpy(colours, Palette, PALETTE_BYTES);
        gameState = GameState();
        // Keeps the record far above the few hundred points earned here, so that it isn't beaten
        // during the measured run.
        gameState.recordScore = 1 << 30;
        gameState.level = 4;
        gameState.bonusRows = c.bonusRows;
        gameState.backToBack = c.backToBack;
        int64_t refreshes = refreshesDuring(awardBonus);
        for (int slot = 0; slot < 20; slot++) {
            bool expected =
                std::find(c.marksLit.begin(), c.marksLit.end(), slot) != c.marksLit.end();
            EXPECT_EQ(markLit(slot), expected) << c.bonusRows << ": slot " << slot;
        }
        // At level 4 an award is worth 250 points, so two give 500, whether or not they overflow.
        EXPECT_EQ(gameState.score, c.awards * (50 * 4 + 50));
        EXPECT_EQ(gameState.bonusRows, c.bonusRowsAfter);
        // 22 refreshes to white and 22 back, then a hundred states of the
        // flash of row 20, the first in the refresh the fade ended in.
        EXPECT_EQ(refreshes, c.rowDeleted ? 44 + 99 : 44) << c.bonusRows;
        // The deleted row is row 20, so the 2s vanish, the 0s and 1s move down one row, and an
        // empty row comes in above them.
        std::vector<std::string> expected = numberedRows(3);
        if (c.rowDeleted)
            expected = {"..........", expected[0], expected[1]};
        EXPECT_EQ(wellPicture(18), expected) << c.bonusRows;
        EXPECT_EQ(std::memcmp(Palette, colours, PALETTE_BYTES), 0) << "the colours come back";
    }
}

TEST_F(BonusRows, SpendingDeletesTheBottomRowsAndClearsTheMarks) {
    struct Case {
        int16_t spent;
        std::vector<std::string> bottomSixAfter;
    };
    const Case cases[] = {
        {1, {"..........", "000000000.", "111111111.", "222222222.", "333333333.", "444444444."}},
        {3, {"..........", "..........", "..........", "000000000.", "111111111.", "222222222."}},
        {20, std::vector<std::string>(6, "..........")},
    };
    for (const Case& c : cases) {
        SetUp();
        fillWell(numberedRows(6)); // rows 15 to 20
        // A lone block in the top row must fall with the rest: to row 2 when one row is spent, to
        // row 4 when three are, and out of the well when twenty are.
        board[cellIndex(3, 1)] = 4;
        gameState.bonusRows = c.spent;
        // Setting the count draws nothing, so the marks to be cleared are drawn by hand.
        for (int slot = 0; slot < c.spent; slot++)
            drawBonusMarker(slot);
        // A hundred states of the flash, the first in the current refresh.
        EXPECT_EQ(refreshesDuring(spendBonusRows), 99) << c.spent;
        EXPECT_EQ(wellPicture(15), c.bottomSixAfter) << c.spent;
        std::vector<std::string> top = wellPicture(1);
        // Stops at row 14 because the picture of the bottom six rows has already covered rows 15
        // to 20.
        for (int row = 1; row <= c.spent && row <= 14; row++)
            EXPECT_EQ(top[row - 1], "..........") << c.spent << ": row " << row;
        EXPECT_EQ(gameState.bonusRows, 0);
        // A cleared slot has the ground index 20 where a lit mark has 12; the left groove stands
        // for both.
        for (int slot = 0; slot < 20; slot++)
            EXPECT_EQ(FrameBuffer[320 * (183 - 9 * slot) + 104], 20) << slot;
    }
}

TEST_F(BonusRows, ALevelChangeShowsTheNextPictureWithTheMarksAgain) {
    struct Case {
        int16_t from;
        int picture;
    };
    // The picture follows the new level up to 9 and then stays: levels 10 and 11 still show
    // picture 9, while the level itself goes on rising.
    for (Case c : {Case{7, 8}, Case{8, 9}, Case{9, 9}, Case{10, 9}}) {
        SetUp();
        gameState.level = c.from;
        gameState.bonusRows = 5;
        raiseLevel();
        EXPECT_EQ(gameState.level, c.from + 1);
        std::ifstream file(std::string(KAPLIX_PICTURE_DIR) + "/KBACK" + char('0' + c.picture) +
                               ".KPX",
                           std::ios::binary);
        std::vector<char> picture((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
        // 4 bytes come before the 64000 pixels and the 768 palette bytes, hence the offsets 4 and
        // 64004 below. Screen row 199 lies under the well frame, which ends at y 197.
        ASSERT_EQ(picture.size(), 64772u);
        // The screen's bottom row and the colours are the picture's.
        EXPECT_EQ(std::memcmp(FrameBuffer + 320 * 199, picture.data() + 4 + 320 * 199, 320), 0);
        EXPECT_EQ(std::memcmp(Palette, picture.data() + 64004, 768), 0) << c.from;
        // The new picture covers the old marks, so raiseLevel has to draw slots 0 to 4 again for
        // the 5 bonus rows held.
        for (int slot = 0; slot < 20; slot++)
            EXPECT_EQ(markLit(slot), slot < 5) << c.from << ": slot " << slot;
    }
}
