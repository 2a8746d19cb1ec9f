// The animation of a full row: the slide, the blink, or nothing, as the
// options say; each ends with the band as the caller expects it.

#include "display/row_clear.h"
#include "display/well.h"
#include "machine/timing.h"
#include "state/board.h"
#include "state/game_state.h"
#include "tests/support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int ROW = 12;

std::vector<uint8_t> screen() {
    return std::vector<uint8_t>(FrameBuffer, FrameBuffer + 64000);
}

bool inBand(int i) {
    int x = i % 320, y = i / 320;
    return x >= 110 && x <= 209 && y >= 9 * ROW && y < 9 * ROW + 9;
}

} // namespace

TEST(RowClear, EachOptionEndsTheBandAsItShould) {
    struct Case {
        bool smoothOff, quickEraseOff;
        int64_t refreshes;
        bool bandShowsBackground, keyRead;
    };
    const Case cases[] = {
        {0, 1, 48, true, true},  // the slide, one pixel a frame
        {0, 0, 24, true, true},  // the quick slide, two
        {1, 1, 40, false, true}, // the blink: the blocks come back
        {1, 0, 0, false, false}, // nothing at all
    };
    for (const Case& c : cases) {
        startHeadless({keyAt(0, "a"), keyAt(0, "b"), keyAt(0, "c")});
        startEmptyWell();
        fillWell(std::vector<std::string>(WELL_LAST_ROW - ROW + 1, "3456012345"));
        invalidateShadow();
        redrawWell();
        // Out of the retrace, so that every frame has a refresh of its own.
        waitRetraceEnd();
        optionFlags.smoothOff = c.smoothOff;
        optionFlags.quickEraseOff = c.quickEraseOff;
        std::vector<uint8_t> before = screen();
        int64_t start = refreshIndex(machineNanoseconds());
        animateRowClear(static_cast<uint16_t>(2880 * ROW + 110),
                        static_cast<uint16_t>(900 * (ROW - 1)));
        EXPECT_EQ(refreshIndex(machineNanoseconds()) - start, c.refreshes) << int(c.smoothOff);
        for (int i = 0; i < 64000; i++) {
            int x = i % 320, y = i / 320;
            uint8_t expected = inBand(i) && c.bandShowsBackground
                                   ? WellBackground[100 * (y - 9) + x - 110]
                                   : before[i];
            ASSERT_EQ(FrameBuffer[i], expected)
                << int(c.smoothOff) << int(c.quickEraseOff) << ": " << x << "," << y;
        }
        // The slide takes one key a frame, the blink one before it starts.
        int left = c.keyRead ? (c.smoothOff ? 2 : 0) : 3;
        EXPECT_EQ(keysPendingCount(), left) << int(c.smoothOff) << int(c.quickEraseOff);
        flushKeys();
    }
}
