// Clearing full rows: the rows that go, their points, the streak of bonuses
// and the level-up test.

#include "rules/line_clear.h"
#include "state/board.h"
#include "state/game_state.h"
#include "tests/support.h"

#include <gtest/gtest.h>

namespace {

class LineClear : public ::testing::Test {
  protected:
    void SetUp() override {
        startHeadless();
        startEmptyWell();
    }
};

} // namespace

TEST_F(LineClear, ALandingThatFillsNoRowChangesNoCounter) {
    fillWell({"12345.1234"});
    gameState.backToBack = true;
    gameState.score = 100;
    clearFullRows();
    EXPECT_EQ(gameState.score, 100);
    EXPECT_EQ(gameState.rowsCleared, 0);
    EXPECT_EQ(gameState.backToBack, true);
    EXPECT_EQ(wellPicture(20), (std::vector<std::string>{"12345.1234"}));
}

TEST_F(LineClear, RowsApartAreRemovedTopFirstAndBreakTheStreak) {
    gameState.level = 3;
    gameState.backToBack = true;
    fillWell({"1.........", "2222222222", "3.3.3.3.3.", "4444444444"}); // rows 17 to 20
    clearFullRows();
    EXPECT_EQ(wellPicture(17),
              (std::vector<std::string>{"..........", "..........", "1.........", "3.3.3.3.3."}));
    EXPECT_EQ(gameState.score, 2 * (5 * 3 + 24));
    EXPECT_EQ(gameState.rowsCleared, 2);
    EXPECT_EQ(gameState.backToBack, false);
}

TEST_F(LineClear, TheBottomRowGoesAndEverythingAboveMovesDownOne) {
    std::vector<std::string> well(20, "..........");
    well[0] = "5.......5.";
    well[19] = "6666666666";
    fillWell(well);
    board[VARIANT_OFFSET + cellIndex(1, 1)] = 13;
    clearFullRows();
    std::vector<std::string> expected(20, "..........");
    expected[1] = "5.......5.";
    EXPECT_EQ(wellPicture(), expected);
    // The block keeps the picture it was stamped with.
    EXPECT_EQ(board[VARIANT_OFFSET + cellIndex(1, 2)], 13);
}

// Four rows at once earn the bonus, twice when the last clearing piece
// earned one too; pieces that clear nothing keep the streak alive.
TEST_F(LineClear, FourRowsEarnTheBonusOnceThenTwice) {
    struct Case {
        std::vector<std::string> rows;
        int32_t points;
        int16_t bonusRows;
        bool backToBack;
    };
    const std::string full = "1111111111";
    const Case cases[] = {
        {{full, full, full, full}, 4 * 24 + 50, 1, 1},     {{"1........."}, 0, 1, 1},
        {{full, full, full, full}, 4 * 24 + 2 * 50, 3, 1}, {{full}, 24, 3, 0},
        {{full, full, full, full}, 4 * 24 + 50, 4, 1},
    };
    for (const Case& c : cases) {
        resetBoard();
        fillWell(c.rows);
        int32_t before = gameState.score;
        clearFullRows();
        EXPECT_EQ(gameState.score - before, c.points);
        EXPECT_EQ(gameState.bonusRows, c.bonusRows);
        EXPECT_EQ(gameState.backToBack, c.backToBack);
    }
    EXPECT_EQ(gameState.rowsCleared, 13);
}

TEST_F(LineClear, TheLevelRisesOnlyPastBothThresholds) {
    struct Case {
        int16_t level, rowsBefore;
        int32_t scoreBefore;
        int16_t levelAfter;
    };
    // Each call clears one row at the case's level, worth 5 x level + 24.
    const Case cases[] = {
        {0, 15, 5000, 0},       // 16 rows is not more than 16
        {0, 16, 2000 - 24, 0},  // a score of exactly 2000 is not enough
        {0, 16, 2001 - 24, 1},  // 17 rows and 2001 points
        {5, 96, 12001 - 49, 6}, // 97 rows and 12001 points
        {5, 200, 99999, 6},     // one level per call however far past
        {9, 10, 99999, 9},      // a level raised by hand waits for its rows
    };
    for (const Case& c : cases) {
        resetBoard();
        fillWell({"2222222222"});
        gameState.level = c.level;
        gameState.rowsCleared = c.rowsBefore;
        gameState.score = c.scoreBefore;
        clearFullRows();
        EXPECT_EQ(gameState.level, c.levelAfter) << c.level << " " << c.rowsBefore;
    }
}

TEST_F(LineClear, DropPointsAloneCanRaiseTheLevel) {
    gameState.rowsCleared = 17;
    gameState.score = 2001;
    clearFullRows();
    EXPECT_EQ(gameState.level, 1);
}
