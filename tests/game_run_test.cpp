// Whole runs of the game through the headless executable: a script of keys
// in, a dump of the state and the screen out.

#include "tests/support.h"

#include <gtest/gtest.h>

namespace {

// The start-up's fade in black takes 22 refreshes (314 ms) and throws away
// the keys pressed meanwhile; by 400 ms the first menu is waiting.
const std::string START = "400 enter\n";

std::string row(const HeadlessRun& run, int r) {
    std::string cells;
    for (int c = 1; c <= 10; c++) {
        int code = run.state["board"][r][c];
        cells += code == 20 ? '.' : char('0' + code);
    }
    return cells;
}

} // namespace

TEST(GameRun, TheSameScriptGivesTheSameRunByteForByte) {
    const std::string script = START + "1000 left left space\n2500 kp5 right space\n4000 up\n"
                                       "6000 space\n8000 r\n9000 space\n";
    HeadlessRun first = runKaplix(script, 12000, {"--time-of-day", "4242"});
    HeadlessRun second = runKaplix(script, 12000, {"--time-of-day", "4242"});
    ASSERT_EQ(first.status, 0) << first.errors;
    EXPECT_EQ(first.state, second.state);
    EXPECT_EQ(first.screen, second.screen);
    EXPECT_EQ(first.screen.size(), 4u + 64000 + 768);
    EXPECT_EQ(first.state["end"], "end-ms");
    EXPECT_EQ(first.state["ms"], 12000);
}

TEST(GameRun, EscInTheFirstMenuEndsTheRunWithoutAGame) {
    HeadlessRun run = runKaplix("150 esc\n400 esc\n", 60000);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.state["end"], "exit");
    // The first Esc came during the fade; the menu reads the second at the
    // start of its next pass, within one refresh.
    EXPECT_GE(run.state["ms"], 400);
    EXPECT_LT(run.state["ms"], 415);
    // One draw from state 1, for the first next piece: no game, no seed.
    EXPECT_EQ(run.state["randomState"], 22695478u);
    EXPECT_EQ(run.state["recordInitials"], "TOP");
}

TEST(GameRun, TheFirstPieceOfARunIsTheSquareAndTheSeedComesFromTheClock) {
    HeadlessRun early = runKaplix(START, 900, {"--time-of-day", "1000"});
    HeadlessRun late = runKaplix(START, 900, {"--time-of-day", "2000"});
    EXPECT_EQ(row(early, 0), "....55....");
    EXPECT_EQ(row(late, 0), "....55....");
    EXPECT_NE(early.state["randomState"], late.state["randomState"]);
}

TEST(GameRun, QEndsTheProgramFromPlay) {
    HeadlessRun run = runKaplix(START + "1500 q\n9000 space\n", 60000);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.state["end"], "exit");
    EXPECT_LT(run.state["ms"], 2000);
}

// The first drop beats the record of a first run, so the game stops for the
// initials. Then eleven presses of cursor up make every pass a fall step: the
// pieces pile up at once and the game is over long before the next key. Each
// level change fades out and in, throwing keys away, so the presses come
// 700 ms apart.
const std::string TO_GAME_OVER = [] {
    std::string script = START + "1000 space\n3000 k p x\n";
    for (int i = 0; i < 11; i++)
        script += std::to_string(4000 + 700 * i) + " up\n";
    return script;
}();
constexpr int64_t GAME_OVER_MS = 18000;

TEST(GameRun, AGameOverWaitsForAKey) {
    HeadlessRun over = runKaplix(TO_GAME_OVER, GAME_OVER_MS);
    HeadlessRun later = runKaplix(TO_GAME_OVER, GAME_OVER_MS + 500);
    ASSERT_EQ(over.status, 0) << over.errors;
    EXPECT_EQ(over.state["level"], 11);
    EXPECT_EQ(over.state["recordInitials"], "KPX");
    EXPECT_NE(row(over, 1), "..........");
    EXPECT_EQ(over.state["board"], later.state["board"]);
    EXPECT_EQ(over.state["score"], later.state["score"]);
}

// After a game over any key but Esc starts a new game at the start level,
// with fresh counters and the record and next piece carried over.
TEST(GameRun, AnyKeyButEscAfterTheGameOverStartsANewGame) {
    HeadlessRun over = runKaplix(TO_GAME_OVER, GAME_OVER_MS);
    HeadlessRun again = runKaplix(TO_GAME_OVER + "19000 x\n", 20000);
    ASSERT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(again.state["level"], 0);
    EXPECT_EQ(again.state["startLevel"], 0);
    EXPECT_EQ(again.state["score"], 0);
    EXPECT_EQ(again.state["bonusRows"], 0);
    EXPECT_EQ(again.state["rowsCleared"], 0);
    EXPECT_EQ(again.state["recordState"], 0);
    EXPECT_EQ(again.state["recordScore"], over.state["recordScore"]);
    EXPECT_EQ(row(again, 20), "..........");
    // The first piece of the new game is the one drawn as next in the old.
    int next = over.state["nextType"];
    int colour[] = {5, 3, 2, 4, 0, 1, 6};
    bool seen = false;
    for (int r = 0; r <= 3; r++)
        seen = seen || row(again, r).find(char('0' + colour[next])) != std::string::npos;
    EXPECT_TRUE(seen);
}

TEST(GameRun, EscAfterTheGameOverLeadsBackToTheMenu) {
    HeadlessRun run = runKaplix(TO_GAME_OVER + "19000 esc\n20000 esc\n", 30000);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.state["end"], "exit");
    EXPECT_GE(run.state["ms"], 20000) << "the menu reads Esc at its next pass";
    EXPECT_LT(run.state["ms"], 20015);
    EXPECT_EQ(run.state["score"], 0) << "the counters were reset for the menu";
    EXPECT_EQ(run.state["level"], 0);
}
