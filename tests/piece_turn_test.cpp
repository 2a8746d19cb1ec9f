// One piece turn on the virtual clock: falling, moving, dropping, landing,
// topping out and the keys that end the turn.

#include "flow/piece_turn.h"
#include "flow/random.h"
#include "machine/timing.h"
#include "state/board.h"
#include "state/game_state.h"
#include "tests/support.h"

#include <gtest/gtest.h>

namespace {

constexpr int SQUARE = 0;

// A square left alone at level 0 steps every 11 ticks and rests at row 19
// after 19 steps; the 20th finds it blocked.
const int64_t SQUARE_LANDS = tickStart(20 * 11);

// What the turn starts with besides the well.
struct Counters {
    int16_t level = 0;
    int16_t bonusRows = 0;
};

TurnResult turnOf(int type, const std::vector<ScriptedKey>& keys = {},
                  const std::vector<std::string>& well = {}, Counters counters = {}) {
    startHeadless(keys);
    startEmptyWell();
    fillWell(well);
    gameState.level = counters.level;
    gameState.bonusRows = counters.bonusRows;
    gameState.nextType = static_cast<uint16_t>(type);
    return pieceTurn();
}

std::vector<std::string> stack(int fromRow, const std::string& cells, const std::string& bottom) {
    std::vector<std::string> rows(WELL_LAST_ROW - fromRow, cells);
    rows.push_back(bottom);
    return rows;
}

std::vector<std::string> emptyRows(int count) {
    return std::vector<std::string>(count, "..........");
}

} // namespace

TEST(PieceTurn, ASquareLeftToFallRestsOnTheFloorAndCostsPoints) {
    EXPECT_EQ(turnOf(SQUARE), TurnResult::Continue);
    EXPECT_EQ(machineNanoseconds(), SQUARE_LANDS);
    EXPECT_EQ(gameState.score, 5 * 1 - 20);
    std::vector<std::string> expected = emptyRows(18);
    expected.insert(expected.end(), {"....55....", "....55...."});
    EXPECT_EQ(wellPicture(), expected);
    // The next type was drawn at the spawn: from the generator's first state
    // that is a square again, and the state has moved on.
    EXPECT_EQ(gameState.nextType, SQUARE);
    EXPECT_NE(randomState, 1u);
}

TEST(PieceTurn, MovesDoNotRestartTheFallInterval) {
    EXPECT_EQ(turnOf(SQUARE, {keyAt(100, "left"), keyAt(350, "left"), keyAt(700, "right"),
                              keyAt(900, "kp5")}),
              TurnResult::Continue);
    EXPECT_EQ(machineNanoseconds(), SQUARE_LANDS);
    EXPECT_EQ(wellPicture(19), (std::vector<std::string>{"...55.....", "...55....."}));
}

TEST(PieceTurn, EveryPressWaitingIsOneAction) {
    turnOf(SQUARE, {keyAt(100, "left"), keyAt(100, "left"), keyAt(100, "left")});
    EXPECT_EQ(wellPicture(19), (std::vector<std::string>{".55.......", ".55......."}));
}

TEST(PieceTurn, KeysOutsideTheTableChangeNothing) {
    turnOf(SQUARE, {keyAt(100, "kp+"), keyAt(200, "scan:79:char:0"), keyAt(300, "a"),
                    keyAt(400, "f1"), keyAt(500, "enter"), keyAt(600, "9")});
    EXPECT_EQ(machineNanoseconds(), SQUARE_LANDS);
    EXPECT_EQ(gameState.score, -15);
    EXPECT_EQ(wellPicture(19), (std::vector<std::string>{"....55....", "....55...."}));
}

TEST(PieceTurn, TheTurnGoesCounterClockwiseOnePositionPerPress) {
    turnOf(2, {keyAt(0, "kp5"), keyAt(0, "space")}); // the L on its back: rotation 1
    EXPECT_EQ(wellPicture(19), (std::vector<std::string>{"......2...", "....222..."}));
}

TEST(PieceTurn, AHardDropEarnsPointsByLevelAndHeight) {
    struct Case {
        int16_t level;
        int64_t dropMs;
        int32_t points;
    };
    // At level 3 the square has stepped 4 rows after 32 ticks (1.76 s).
    const Case cases[] = {{0, 0, 25}, {3, 1800, 36}};
    for (const Case& c : cases) {
        EXPECT_EQ(turnOf(SQUARE, {keyAt(c.dropMs, "space")}, {}, {c.level, 0}),
                  TurnResult::Continue);
        EXPECT_EQ(gameState.score, c.points);
        EXPECT_EQ(wellPicture(19), (std::vector<std::string>{"....55....", "....55...."}));
    }
}

TEST(PieceTurn, CursorDownDropsLikeSpace) {
    turnOf(SQUARE, {keyAt(0, "down")});
    EXPECT_EQ(gameState.score, 25);
    EXPECT_EQ(machineNanoseconds(), 0);
}

TEST(PieceTurn, AFallTopsOutOnlyInRowZeroADropAlsoInRowOne) {
    // Both sides of each boundary: a fall tops out only resting in row 0, a
    // drop also in row 1. A topped-out turn ends at the key after the game over.
    struct Case {
        int restingRow;
        bool dropped;
        TurnResult result;
    };
    const Case cases[] = {
        {0, false, TurnResult::Restart},
        {1, false, TurnResult::Continue},
        {1, true, TurnResult::Restart},
        {2, true, TurnResult::Continue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "resting in row " << c.restingRow
                                          << (c.dropped ? ", dropped" : ", fallen"));
        // The square's two rows stand on a stack that starts just below them.
        const auto well = stack(c.restingRow + 2, "....11....", "....11....");
        std::vector<ScriptedKey> keys = {keyAt(9000, "x")};
        if (c.dropped)
            keys.insert(keys.begin(), keyAt(0, "space"));
        EXPECT_EQ(turnOf(SQUARE, keys, well), c.result);
    }
}

TEST(PieceTurn, AfterTheGameOverEscLeadsToTheMenuAndOtherKeysRestart) {
    const auto well = stack(2, "....11....", "....11....");
    EXPECT_EQ(turnOf(SQUARE, {keyAt(9000, "esc")}, well), TurnResult::ToMenu);
    EXPECT_EQ(turnOf(SQUARE, {keyAt(9000, "enter")}, well), TurnResult::Restart);
    EXPECT_EQ(machineNanoseconds(), 9000 * NS_PER_MS);
}

TEST(PieceTurn, StoredBonusRowsRescueATopOut) {
    const auto well = stack(2, "....11....", "....11....");
    EXPECT_EQ(turnOf(SQUARE, {}, well, {0, 2}), TurnResult::Continue);
    EXPECT_EQ(gameState.bonusRows, 0);
    // The square is gone and the stack is two rows shorter.
    std::vector<std::string> expected = emptyRows(3);
    expected.insert(expected.end(), 17, "....11....");
    EXPECT_EQ(wellPicture(), expected);
}

TEST(PieceTurn, ARescueErasesTheRecordedCellsAfterRowsMovedIntoThem) {
    EXPECT_EQ(turnOf(SQUARE, {keyAt(0, "space")}, stack(3, "....11....", "1111111111"), {0, 1}),
              TurnResult::Continue);
    // The cleared row pulled the square's lower half out of its recorded
    // place; only the upper half, now where the lower was, is erased.
    std::vector<std::string> expected = emptyRows(3);
    expected.push_back("....55....");
    expected.insert(expected.end(), 16, "....11....");
    EXPECT_EQ(wellPicture(), expected);
}

TEST(PieceTurn, EnterThrowsThePieceAwayOnlyWithBonusRows) {
    EXPECT_EQ(turnOf(SQUARE, {keyAt(300, "enter")}, {"2222.22222"}, {0, 1}), TurnResult::Continue);
    // Thrown away at once: the rest of the turn is the band flash, a hundred
    // refreshes from the next one on.
    EXPECT_EQ(refreshIndex(machineNanoseconds()), refreshIndex(300 * NS_PER_MS) + 100);
    EXPECT_EQ(wellPicture(), emptyRows(20));
    EXPECT_EQ(gameState.score, 0);
    EXPECT_EQ(gameState.bonusRows, 0);
}

TEST(PieceTurn, EscQAndREndTheTurnWithThePieceLeftStanding) {
    const std::pair<const char*, TurnResult> cases[] = {{"esc", TurnResult::ToMenu},
                                                        {"q", TurnResult::Quit},
                                                        {"Q", TurnResult::Quit},
                                                        {"r", TurnResult::Restart}};
    for (auto [key, result] : cases) {
        EXPECT_EQ(turnOf(SQUARE, {keyAt(700, key)}), result) << key;
        EXPECT_EQ(wellPicture(1).at(0), "....55....");
        EXPECT_EQ(gameState.score, 0);
    }
}

TEST(PieceTurn, AboveLevelTenThePieceFallsOnEveryPass) {
    EXPECT_EQ(turnOf(SQUARE, {}, {}, {11, 0}), TurnResult::Continue);
    EXPECT_EQ(machineNanoseconds(), 0);
    EXPECT_EQ(wellPicture(19), (std::vector<std::string>{"....55....", "....55...."}));
    EXPECT_EQ(gameState.score, 5 * 12 - 20);
}

TEST(PieceTurn, CursorUpRaisesTheLevelAndShortensTheFall) {
    turnOf(SQUARE, {keyAt(0, "up")});
    EXPECT_EQ(gameState.level, 1);
    EXPECT_LT(machineNanoseconds(), SQUARE_LANDS);
    EXPECT_EQ(gameState.score, 5 * 2 - 20);
}
