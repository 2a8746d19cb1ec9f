// The page's held touch keys repeat as a held PC key does, on the game's
// clock: the moments of the repeats, which key repeats, and what stops it.
#include "backends/browser/browser_typematic.h"
#include "machine/timing.h"

#include <gtest/gtest.h>

namespace {

constexpr KeyPress LEFT = {SCAN_LEFT, 0};
constexpr KeyPress RIGHT = {SCAN_RIGHT, 0};
constexpr int64_t HELD_AT = 7 * NS_PER_MS;
constexpr int64_t DELAY = 500 * NS_PER_MS;
constexpr int64_t INTERVAL = NS_PER_SECOND / 30;

TEST(Typematic, RepeatsAfterHalfASecondThenThirtyTimesASecond) {
    Typematic keys;
    keys.hold("ArrowLeft", LEFT, HELD_AT);
    EXPECT_FALSE(keys.due(HELD_AT + DELAY - 1));
    for (int i = 0; i < 4; i++) {
        int64_t at = HELD_AT + DELAY + i * INTERVAL;
        ASSERT_EQ(keys.nextRepeat(), at);
        EXPECT_FALSE(keys.due(at - 1)) << i;
        std::optional<Typematic::Repeat> repeat = keys.due(at);
        ASSERT_TRUE(repeat) << i;
        EXPECT_EQ(repeat->ns, at);
        EXPECT_EQ(repeat->press.scan, SCAN_LEFT);
        EXPECT_FALSE(keys.due(at)) << "once each";
    }
}

// A look a second late repeats once, at the moment it was due, and goes on
// from the look rather than making up what it missed.
TEST(Typematic, ALateLookRepeatsOnce) {
    Typematic keys;
    keys.hold("ArrowLeft", LEFT, HELD_AT);
    int64_t late = HELD_AT + DELAY + NS_PER_SECOND;
    std::optional<Typematic::Repeat> repeat = keys.due(late);
    ASSERT_TRUE(repeat);
    EXPECT_EQ(repeat->ns, HELD_AT + DELAY);
    EXPECT_FALSE(keys.due(late));
    EXPECT_EQ(keys.nextRepeat(), late + INTERVAL);
}

// Only the key pressed last repeats; letting go of another leaves it.
TEST(Typematic, TheLastKeyHeldRepeatsUntilItIsLetGo) {
    struct Case {
        const char* name;
        void (*after)(Typematic&);
        bool repeats;
        uint8_t scan;
    };
    const Case cases[] = {
        {"another key pressed", [](Typematic& k) { k.hold("ArrowRight", RIGHT, HELD_AT); }, true,
         SCAN_RIGHT},
        {"another key let go", [](Typematic& k) { k.letGo("ArrowRight"); }, true, SCAN_LEFT},
        {"the key let go", [](Typematic& k) { k.letGo("ArrowLeft"); }, false, 0},
        {"every key let go", [](Typematic& k) { k.letGoAll(); }, false, 0},
    };
    for (const Case& c : cases) {
        Typematic keys;
        keys.hold("ArrowLeft", LEFT, HELD_AT);
        c.after(keys);
        EXPECT_EQ(keys.held(), c.repeats) << c.name;
        std::optional<Typematic::Repeat> repeat = keys.due(HELD_AT + DELAY);
        ASSERT_EQ(repeat.has_value(), c.repeats) << c.name;
        if (repeat) {
            EXPECT_EQ(repeat->press.scan, c.scan) << c.name;
        }
    }
}

} // namespace
