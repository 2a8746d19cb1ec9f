// The palette effects, watched upload by upload on the virtual clock.

#include "display/fatal_exit.h"
#include "display/palette.h"
#include "machine/timing.h"
#include "state/game_state.h"
#include "tests/support.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Runs the palette fades, the rotation and the fatal flash, and checks the colours they produce
// and their timing. In the fixture's tests recordUpload copies each uploaded palette into the
// shared uploads list with its refresh number, and the helpers read one colour byte or the timing
// back from there. A test sets Palette, runs an effect and then inspects the list. The order in
// watch matters: the machine is started, the list emptied and only then the observer installed.
struct Upload {
    std::array<uint8_t, PALETTE_BYTES> colours;
    int64_t refresh;
    bool atRetraceStart;
};
std::vector<Upload> uploads;

void recordUpload(const uint8_t* palette) {
    Upload upload;
    std::memcpy(upload.colours.data(), palette, PALETTE_BYTES);
    int64_t t = machineNanoseconds();
    upload.refresh = refreshIndex(t);
    // Exact equality: an upload even one nanosecond into the refresh counts as late.
    upload.atRetraceStart = t == refreshStart(upload.refresh);
    uploads.push_back(upload);
}

class PaletteEffects : public ::testing::Test {
  protected:
    void SetUp() override { watch(); }
    // SetUp calls this without keys; a test that needs keys calls it again, which restarts the
    // machine and drops the uploads seen so far.
    static void watch(const std::vector<ScriptedKey>& keys = {}) {
        startHeadless(keys);
        uploads.clear();
        setUploadObserver(recordUpload);
    }
    // The byte index is 3 * entry + component, so 5 is the third component of entry 1 and 767 the
    // last one of entry 255.
    static std::vector<int> componentOverPasses(int byte) {
        std::vector<int> values;
        for (const Upload& upload : uploads)
            values.push_back(upload.colours[byte]);
        return values;
    }
    // Every pass is one upload, each at the start of its own refresh.
    static void expectOneUploadPerRefresh(size_t passes) {
        ASSERT_EQ(uploads.size(), passes);
        for (size_t i = 0; i < uploads.size(); i++) {
            EXPECT_TRUE(uploads[i].atRetraceStart) << i;
            if (i > 0) {
                EXPECT_EQ(uploads[i].refresh, uploads[i - 1].refresh + 1) << i;
            }
        }
    }
};

} // namespace

TEST_F(PaletteEffects, QuickFadeOutStepsByThreeAndClampsAtZero) {
    Palette[0] = 63;
    Palette[1] = 1;
    Palette[767] = 2;
    fadeOut();
    expectOneUploadPerRefresh(22);
    // From 63 in steps of 3 the passes show 60, 57 and so on to 0, which is 21 values; the 22nd
    // pass repeats the 0.
    std::vector<int> expected;
    for (int v = 60; v >= 0; v -= 3)
        expected.push_back(v);
    expected.push_back(0);
    EXPECT_EQ(componentOverPasses(0), expected);
    // 1 - 3 and 2 - 3 would fall below zero, so both components are already 0 in the first pass.
    EXPECT_EQ(componentOverPasses(1).front(), 0);
    EXPECT_EQ(componentOverPasses(767).front(), 0);
}

TEST_F(PaletteEffects, SlowFadeInTakesSixtyFourPassesToItsTarget) {
    optionFlags.quickFadeOff = true;
    std::memset(Palette, 40, PALETTE_BYTES);
    Palette[5] = 63;
    fadeIn();
    expectOneUploadPerRefresh(64);
    // Steps of one: pass 1 shows 1, pass 40 reaches the target 40, and pass 63 reaches 63, leaving
    // the 64th to repeat it.
    EXPECT_EQ(componentOverPasses(0)[0], 1);
    EXPECT_EQ(componentOverPasses(0)[39], 40);
    EXPECT_EQ(componentOverPasses(5)[62], 63);
    EXPECT_EQ(Palette[5], 63);
}

TEST_F(PaletteEffects, QuickFadeInReachesSixtyTwoInItsTwentyFirstPass) {
    Palette[3] = 62;
    fadeIn();
    std::vector<int> values = componentOverPasses(3);
    ASSERT_EQ(values.size(), 22u);
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[19], 60);
    // Pass 21 would give 21 * 3 = 63, so the value is held at its target of 62.
    EXPECT_EQ(values[20], 62);
    EXPECT_EQ(values[21], 62);
}

TEST_F(PaletteEffects, AFadeInToBlackStillTakesItsTime) {
    fadeIn();
    expectOneUploadPerRefresh(22);
    for (const Upload& upload : uploads)
        for (uint8_t component : upload.colours)
            ASSERT_EQ(component, 0);
}

TEST_F(PaletteEffects, TheWhiteFlashEndsOnTheColoursItFound) {
    for (int i = 0; i < PALETTE_BYTES; i++)
        Palette[i] = static_cast<uint8_t>((i * 7) % 64);
    std::array<uint8_t, PALETTE_BYTES> before;
    std::memcpy(before.data(), Palette, PALETTE_BYTES);
    uint8_t saved[PALETTE_BYTES];
    fadeToWhite(saved);
    for (uint8_t component : uploads.back().colours)
        ASSERT_EQ(component, 63);
    // The comparison uses a separate copy, which neither fade is handed.
    EXPECT_EQ(std::memcmp(saved, before.data(), PALETTE_BYTES), 0);
    fadeFromWhite(saved);
    EXPECT_EQ(uploads.size(), 44u);
    EXPECT_EQ(std::memcmp(Palette, before.data(), PALETTE_BYTES), 0);
}

// A fade takes at most one key a refresh: pressed faster, the keys pile up.
TEST_F(PaletteEffects, FadesThrowAwayOneKeyPerPass) {
    std::vector<ScriptedKey> keys;
    // A hundred presses, 4 ms apart, from 0 to 396 ms.
    for (int ms = 0; ms < 400; ms += 4)
        keys.push_back(keyAt(ms, "space"));
    watch(keys);
    fadeOut();
    EXPECT_EQ(keysPendingCount(), KEY_BUFFER_SIZE);

    // Three keys against 22 passes: all are gone well before the fade ends.
    watch({keyAt(0, "a"), keyAt(0, "b"), keyAt(0, "c")});
    fadeIn();
    EXPECT_EQ(uploads.size(), 22u) << "keys do not shorten a fade";
    EXPECT_EQ(keysPendingCount(), 0);
}

TEST(Palette, RotationMovesTheCycleRangeOneEntryUp) {
    uint8_t start[PALETTE_BYTES];
    for (int i = 0; i < PALETTE_BYTES; i++)
        start[i] = Palette[i] = static_cast<uint8_t>(i % 61);
    // Bytes 96 to 383 are entries 32 to 127: 96 entries, 288 bytes.
    rotatePalette(96, 384, 288);
    EXPECT_EQ(std::memcmp(Palette, start, 96), 0);
    EXPECT_EQ(std::memcmp(Palette + 96, start + 381, 3), 0) << "entry 32 takes entry 127's colour";
    EXPECT_EQ(std::memcmp(Palette + 99, start + 96, 3), 0);
    EXPECT_EQ(std::memcmp(Palette + 381, start + 378, 3), 0);
    EXPECT_EQ(std::memcmp(Palette + 384, start + 384, PALETTE_BYTES - 384), 0);
    // Starts at 1 because one rotation is already done; the 96th brings every entry home.
    for (int i = 1; i < 96; i++)
        rotatePalette(96, 384, 288);
    EXPECT_EQ(std::memcmp(Palette, start, PALETTE_BYTES), 0);
}

// The effect ends the process, so it runs in a child, and the end handler reports its findings on
// stderr for the pattern to match.
TEST(Palette, TheFatalExitFlickersRedAndBlackUntilAKey) {
    EXPECT_EXIT(
        {
            startHeadless({keyAt(1500, "x")});
            setGraphicsMode();
            uploads.clear();
            setUploadObserver(recordUpload);
            setEndHandler([](EndReason) {
                // The minimum count keeps an empty or very short list from passing as alternating.
                bool alternates = uploads.size() >= 70;
                for (size_t i = 0; i < uploads.size(); i++) {
                    // Uploads 0, 2, 4 and so on must have red at 63 in all 256 entries, those
                    // between them 0.
                    int red = i % 2 == 0 ? 63 : 0;
                    for (int entry = 0; entry < 256; entry++)
                        alternates = alternates && uploads[i].colours[3 * entry] == red &&
                                     uploads[i].colours[3 * entry + 1] == 0;
                }
                std::fprintf(stderr, "%s, text mode %d, key left %d\n",
                             alternates ? "alternates" : "wrong", textMode, keysPendingCount());
            });
            fatalExit();
        },
        ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "alternates, text mode 1, key left 0");
}
