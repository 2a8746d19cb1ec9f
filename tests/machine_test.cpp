// The machine services on the headless backend's virtual clock.

#include "machine/key_repeat.h"
#include "machine/machine.h"
#include "machine/timing.h"
#include "machine/word_wrap.h"
#include "tests/support.h"

#include <gtest/gtest.h>

// 70.086 refreshes and 18.2065 ticks a second, in exact integer time.
static_assert(refreshIndex(NS_PER_SECOND) == 70 && refreshIndex(100 * NS_PER_SECOND) == 7008);
static_assert(tickCount(NS_PER_SECOND) == 18 && tickCount(100 * NS_PER_SECOND) == 1820);
static_assert(tickCount(3600 * NS_PER_SECOND) == 65543);

// Each boundary belongs to the refresh or tick it starts, however far out.
TEST(Rhythm, BoundariesBelongToWhatTheyStart) {
    for (int64_t k : {1, 2, 70, 1000000}) {
        EXPECT_EQ(refreshIndex(refreshStart(k)), k);
        EXPECT_EQ(refreshIndex(refreshStart(k) - 1), k - 1);
        EXPECT_TRUE(inRetrace(refreshStart(k)));
        EXPECT_TRUE(inRetrace(retraceEnd(k) - 1));
        EXPECT_FALSE(inRetrace(retraceEnd(k)));
        EXPECT_EQ(tickCount(tickStart(k)), k);
        EXPECT_EQ(tickCount(tickStart(k) - 1), k - 1);
    }
}

TEST(RetraceWaits, ReturnAtOnceOrAtTheNextBoundary) {
    startHeadless();
    // The clock starts at the beginning of refresh 0, inside its retrace.
    waitRetraceStart();
    EXPECT_EQ(machineNanoseconds(), 0);
    waitRetraceEnd();
    EXPECT_EQ(machineNanoseconds(), retraceEnd(0));
    waitRetraceEnd();
    EXPECT_EQ(machineNanoseconds(), retraceEnd(0));
    waitRetraceStart();
    EXPECT_EQ(machineNanoseconds(), refreshStart(1));
    // During a retrace the next one is a whole refresh away.
    waitNextRetrace();
    EXPECT_EQ(machineNanoseconds(), refreshStart(2));
    for (int i = 0; i < 68; i++)
        waitNextRetrace();
    EXPECT_EQ(machineNanoseconds(), refreshStart(70));
    EXPECT_EQ(ticksSinceStart(), 18u);
}

TEST(KeyboardBuffer, HoldsFifteenPressesInOrder) {
    std::vector<ScriptedKey> keys;
    for (char c : std::string("abcdefghijklmnopqrst"))
        keys.push_back(keyAt(0, std::string(1, c)));
    startHeadless(keys);
    ASSERT_TRUE(keyPending());
    EXPECT_EQ(keysPendingCount(), KEY_BUFFER_SIZE);
    for (char c : std::string("abcdefghijklmno")) {
        KeyPress press = readKey();
        EXPECT_EQ(press.character, c);
    }
    EXPECT_FALSE(keyPending());
}

TEST(KeyboardBuffer, PressesArriveWhenTheClockReachesThem) {
    startHeadless({keyAt(0, "q"), keyAt(500, "left"), keyAt(500, "kp5"), keyAt(900, "esc")});
    KeyPress q = readKey();
    EXPECT_EQ(q.scan, SCAN_Q);
    EXPECT_EQ(q.character, 'q');
    EXPECT_FALSE(keyPending());
    // A blocking read moves the clock to the next press.
    EXPECT_EQ(readKey().scan, SCAN_LEFT);
    EXPECT_EQ(machineNanoseconds(), 500 * NS_PER_MS);
    EXPECT_EQ(keysPendingCount(), 1);
    flushKeys();
    EXPECT_FALSE(keyPending());
    KeyPress esc = readKey();
    EXPECT_EQ(esc.scan, SCAN_ESC);
    EXPECT_EQ(esc.character, CHARACTER_ESC);
    EXPECT_EQ(machineNanoseconds(), 900 * NS_PER_MS);
}

TEST(KeyboardBuffer, FillsWhileTheGameWaits) {
    std::vector<ScriptedKey> keys;
    for (int i = 0; i < 20; i++)
        keys.push_back(keyAt(10 * i, "space"));
    startHeadless(keys);
    // A second of fading: no key is read, so the buffer overflows.
    for (int i = 0; i < 70; i++)
        waitNextRetrace();
    EXPECT_EQ(keysPendingCount(), KEY_BUFFER_SIZE);
}

// The play loop's poll: an idle pass moves the clock to the next tick or the
// next press, whichever comes first, and nothing else moves it.
// A held key's repeat, looked at when its owner looks: the delay, then the
// interval; a look that comes late repeats once and counts on from itself.
TEST(KeyRepeat, RepeatsAfterTheDelayThenAtTheIntervalAndMakesUpNoStall) {
    constexpr int64_t PRESSED = 7 * NS_PER_MS;
    constexpr int64_t FIRST = PRESSED + REPEAT_DELAY_NS;
    constexpr int64_t STALL_END = FIRST + 10 * REPEAT_INTERVAL_NS + 5 * NS_PER_MS;
    struct Look {
        int64_t ns;
        bool repeats;
    };
    const Look looks[] = {
        {PRESSED, false},
        {FIRST - 1, false},
        {FIRST, true},
        {FIRST, false},
        {FIRST + REPEAT_INTERVAL_NS - 1, false},
        {FIRST + REPEAT_INTERVAL_NS, true},
        {STALL_END, true},
        {STALL_END + 1, false},
        {STALL_END + REPEAT_INTERVAL_NS - 1, false},
        {STALL_END + REPEAT_INTERVAL_NS, true},
    };
    KeyRepeat repeat;
    repeat.start(PRESSED);
    EXPECT_EQ(repeat.next(), FIRST);
    for (const Look& look : looks)
        EXPECT_EQ(repeat.due(look.ns), look.repeats) << (look.ns - PRESSED) << " ns after";
}

TEST(IdlePoll, WaitsForTheNextTickOrPress) {
    startHeadless({keyAt(100, "right")});
    EXPECT_FALSE(keyPending());
    EXPECT_EQ(ticksSinceStart(), 0u);
    EXPECT_EQ(machineNanoseconds(), 0);
    EXPECT_FALSE(keyPending());
    EXPECT_EQ(machineNanoseconds(), tickStart(1));
    EXPECT_EQ(ticksSinceStart(), 1u);
    EXPECT_TRUE(keyPending()); // the press at 100 ms comes before tick 2 (109.8 ms)
    EXPECT_EQ(machineNanoseconds(), 100 * NS_PER_MS);
    EXPECT_EQ(readKey().scan, SCAN_RIGHT);
    // Neither a pass that read a key nor one that read the clock twice (a
    // fall step) is idle: the next pass may differ.
    EXPECT_FALSE(keyPending());
    ticksSinceStart();
    ticksSinceStart();
    EXPECT_FALSE(keyPending());
    EXPECT_EQ(machineNanoseconds(), 100 * NS_PER_MS);
    ticksSinceStart();
    EXPECT_FALSE(keyPending());
    EXPECT_EQ(machineNanoseconds(), tickStart(2));
}

TEST(Clock, TimeOfDayFollowsTheVirtualClock) {
    startMachine(createHeadlessBackend({{}, 10 * NS_PER_SECOND, 86000}));
    EXPECT_EQ(timeOfDay(), 86000u);
    for (int i = 0; i < 71; i++)
        waitNextRetrace();
    EXPECT_EQ(timeOfDay(), 86001u);
}

TEST(Clock, EndOfTheRunStopsTheProgramWhereItIs) {
    EXPECT_EXIT(
        {
            useBackend(createHeadlessBackend({{}, 250 * NS_PER_MS, 0}));
            setEndHandler([](EndReason reason) {
                std::fprintf(stderr, "end %d at %lld\n", static_cast<int>(reason),
                             static_cast<long long>(machineNanoseconds()));
            });
            readKey();
        },
        ::testing::ExitedWithCode(0), "end 1 at 250000000");
}

// The port's own text breaks between words; only a word longer than a line
// is cut, where the line ends.
TEST(WordWrap, BreaksAtSpacesAndCutsOnlyAWordLongerThanALine) {
    const struct {
        const char* text;
        size_t columns;
        const char* indent;
        const char* wrapped;
    } cases[] = {
        {"fits as it is", 20, "", "fits as it is"},
        {"exactly ten", 11, "", "exactly ten"},
        {"one two three four", 9, "", "one two\nthree\nfour"},
        {"one two three four", 9, "  ", "one two\n  three\n  four"},
        {"kept\nlines stay apart", 10, "", "kept\nlines stay\napart"},
        {"a longwordoftwenty1 b", 10, "", "a\nlongwordof\ntwenty1 b"},
        {"", 10, "", ""},
        {"cannot save /home/player/.local/share/kaplix/KAPLIX.HIS: No space left on device", 40, "",
         "cannot save\n/home/player/.local/share/kaplix/KAPLIX.\nHIS: No space left on device"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrappedAtWords(c.text, c.columns, c.indent), c.wrapped) << c.text;
}

// The desktop's own delay and rate, as the window takes them, on the same
// rule: a look that comes late repeats once and counts on from itself.
TEST(KeyRepeat, RepeatsOnTheScheduleItIsGiven) {
    constexpr RepeatSchedule DESKTOPS{250 * NS_PER_MS, 20 * NS_PER_MS};
    constexpr int64_t PRESSED = 3 * NS_PER_MS;
    constexpr int64_t FIRST = PRESSED + DESKTOPS.delayNs;
    const struct {
        int64_t ns;
        bool repeats;
    } looks[] = {
        {FIRST - 1, false},
        {FIRST, true},
        {FIRST + DESKTOPS.intervalNs - 1, false},
        {FIRST + DESKTOPS.intervalNs, true},
        {FIRST + 2 * DESKTOPS.intervalNs, true},
        {FIRST + 10 * DESKTOPS.intervalNs, true},
        {FIRST + 11 * DESKTOPS.intervalNs - 1, false},
        {FIRST + 11 * DESKTOPS.intervalNs, true},
    };
    KeyRepeat repeat;
    repeat.start(PRESSED, DESKTOPS);
    EXPECT_EQ(repeat.next(), FIRST);
    for (const auto& look : looks)
        EXPECT_EQ(repeat.due(look.ns), look.repeats) << (look.ns - PRESSED) << " ns after";
}
