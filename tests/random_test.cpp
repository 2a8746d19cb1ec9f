// The generator behind the sequence of pieces.

#include "flow/random.h"
#include "tests/support.h"

#include <gtest/gtest.h>

// Each test starts from reset globals, so its draws begin at state 1 whatever ran before, and the
// expected values hold only in the order drawn.
class Random : public ::testing::Test {
  protected:
    void SetUp() override { resetGameGlobals(); }
};

TEST_F(Random, FromStateOneTheFirstDrawsAreKnown) {
    EXPECT_EQ(randomState, 1u);
    EXPECT_EQ(nextRandom(), 346);
    EXPECT_EQ(nextRandom(), 130);
}

TEST_F(Random, TheFirstThreePieceTypesOfAnUnseededRunAreSquareSquareL) {
    EXPECT_EQ(randomPieceType(), 0);
    EXPECT_EQ(randomPieceType(), 0);
    EXPECT_EQ(randomPieceType(), 2);
}

TEST_F(Random, SeedingTakesSixteenBitsAndEveryTypeComesUp) {
    seedRandom(0xffff);
    EXPECT_EQ(randomState, 0xffffu);
    int counts[7] = {};
    for (int i = 0; i < 70000; i++) {
        int type = randomPieceType();
        // ASSERT leaves the test at once, so a type out of range never indexes counts.
        ASSERT_GE(type, 0);
        ASSERT_LE(type, 6);
        counts[type]++;
    }
    // 70000 draws over 7 types average 10000 each.
    for (int count : counts)
        EXPECT_NEAR(count, 10000, 500);
}
