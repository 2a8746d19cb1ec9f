// The title picture and its palette: the indices each part may use, the
// palette layout the menu's effects rely on, and the controls at the places
// where the menu marks and lights them.

#include "state/artwork.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The palette follows the pixels in the same array, three bytes per entry: red, green, blue, with
// 63 as full brightness.
const uint8_t* const TITLE_PALETTE = TitlePicture + TITLE_PIXELS;
constexpr int SQUARE = LEVEL_BUTTON_SIZE;
constexpr int LEVEL_ROW_TOP = LEVEL_BUTTON_ROW.y;
constexpr int OPTION_ROW_TOP = OPTION_ROW_Y;

uint8_t pixelAt(int x, int y) {
    return TitlePicture[screenAt(x, y)];
}

// The weights add up to 1, so the result has the channels' scale: black is 0 and white 63.
double luminance(int entry) {
    const uint8_t* c = TITLE_PALETTE + 3 * entry;
    return 0.30 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// The grey ramp runs on to 31, but the picture itself stops at 26, so that marking with XOR 15
// gives 31 down to 21 and keeps clear of the basic colours.
bool isButtonGrey(int index) {
    return index >= 16 && index <= 26;
}
bool isCycle(int index) {
    return index >= TITLE_CYCLE_FIRST && index < TITLE_CYCLE_FIRST + TITLE_CYCLE_ENTRIES;
}

// One label's rectangle and whether one of its letters must be underlined. Loops over it use <=,
// since right and bottom belong to the area.
struct Area {
    const char* name;
    int left, top, right, bottom; // inclusive
    bool underlined;
};

constexpr Area optionLabel(const char* name, int left) {
    return {name,
            left,
            OPTION_ROW_TOP,
            left + OPTION_LABEL_WIDTH - 1,
            OPTION_ROW_TOP + OPTION_ROW_HEIGHT - 1,
            true};
}
constexpr Area LABELS[] = {
    {"Select Level", LEVEL_LABEL_X, LEVEL_ROW_TOP, LEVEL_BUTTON_ROW.x - 1,
     LEVEL_BUTTON_ROW.bottom(), false},
    optionLabel("Quick Fade", QUICK_FADE_LABEL_X),
    optionLabel("Smooth", SMOOTH_LABEL_X),
    optionLabel("Quick Erase", QUICK_ERASE_LABEL_X),
};
constexpr int OPTION_LABELS[] = {QUICK_FADE_LABEL_X, SMOOTH_LABEL_X, QUICK_ERASE_LABEL_X};

int levelLeft(int digit) {
    return levelButtonX(digit);
}

// The level row counts from its label to its last button, down to the option row. From the option
// row to the bottom of the screen, the range runs from the first label to the end of the last
// indicator frame, which is as wide as the row is high.
bool inControls(int x, int y) {
    if (y >= LEVEL_ROW_TOP && y < OPTION_ROW_TOP)
        return x >= LEVEL_LABEL_X && x <= LEVEL_BUTTON_ROW.right();
    return y >= OPTION_ROW_TOP && x >= QUICK_FADE_LABEL_X &&
           x < QUICK_ERASE_LABEL_X + OPTION_LABEL_WIDTH + OPTION_ROW_HEIGHT;
}

// The 16 x 16 square of level button d, rows top first.
std::vector<uint8_t> levelSquare(int digit) {
    // Row after row, so pixel x, y of the square is at index y * 16 + x; the tests below compute
    // their positions from this.
    std::vector<uint8_t> square;
    for (int y = LEVEL_ROW_TOP; y < LEVEL_ROW_TOP + SQUARE; y++)
        for (int x = levelLeft(digit); x < levelLeft(digit) + SQUARE; x++)
            square.push_back(pixelAt(x, y));
    return square;
}

// Averages count pixels, step apart, from firstIndex. With 1, 1, 14 it takes columns 1 to 14 of
// the top row, and with 15 * SQUARE + 1 the same columns of the bottom row; the corners, where two
// bevel edges meet, are left out. The count must not be 0.
double meanLuminance(const std::vector<uint8_t>& square, int firstIndex, int step, int count) {
    double sum = 0;
    for (int i = 0; i < count; i++)
        sum += luminance(square[firstIndex + step * i]);
    return sum / count;
}

} // namespace

TEST(TitlePicture, PixelsUseOnlyTheTitleIndices) {
    for (int i = 0; i < TITLE_PIXELS; i++) {
        int index = TitlePicture[i];
        ASSERT_TRUE(index == 0 || index == INDICATOR_ON_INDEX || isButtonGrey(index) ||
                    isCycle(index))
            << "index " << index << " at " << i % SCREEN_WIDTH << "," << i / SCREEN_WIDTH;
    }
}

TEST(TitlePalette, BasicColoursHoldTheMenuColours) {
    // Entry n starts at byte 3 * n, so p[3] to p[5] are entry 1, p[36] to p[38] entry 12 and p[42]
    // to p[44] entry 14.
    const uint8_t* p = TITLE_PALETTE;
    EXPECT_EQ(p[0] + p[1] + p[2], 0) << "0 black";
    EXPECT_EQ(p[3 * 15] + p[3 * 15 + 1] + p[3 * 15 + 2], 3 * 63) << "15 white";
    EXPECT_TRUE(p[3] < p[5] && p[4] < p[5] && p[5] <= 48) << "1 dark blue";
    EXPECT_TRUE(p[36] == 63 && p[37] < 32 && p[38] < 32) << "12 bright red";
    EXPECT_TRUE(p[42] >= 50 && p[43] >= 50 && p[44] < 32) << "14 yellow";
    // Compares each pair once, 120 in all, as two equal entries could not be told apart on the
    // screen.
    for (int a = 0; a < 16; a++)
        for (int b = a + 1; b < 16; b++)
            EXPECT_NE(std::memcmp(p + 3 * a, p + 3 * b, 3), 0) << a << " and " << b;
}

TEST(TitlePalette, GreyRampFallsFromLightToDarkInNearlyEvenSteps) {
    for (int entry = 16; entry <= 31; entry++) {
        const uint8_t* c = TITLE_PALETTE + 3 * entry;
        EXPECT_TRUE(c[0] == c[1] && c[1] == c[2]) << entry << " is grey";
    }
    EXPECT_EQ(TITLE_PALETTE[3 * 16], 59);
    EXPECT_EQ(TITLE_PALETTE[3 * 31], 8);
    // From 59 to 8 is a fall of 51 in 15 steps, which steps of 3 and 4 can give in one mix only:
    // nine of 3 and six of 4.
    for (int entry = 17; entry <= 31; entry++) {
        int step = TITLE_PALETTE[3 * (entry - 1)] - TITLE_PALETTE[3 * entry];
        EXPECT_TRUE(step == 3 || step == 4) << entry << " falls by " << step;
    }
}

TEST(TitlePalette, CycleRampIsSymmetricSmoothAndBlue) {
    constexpr int FIRST = TITLE_CYCLE_FIRST, LAST = TITLE_CYCLE_FIRST + TITLE_CYCLE_ENTRIES - 1;
    // The last entry of the rising half. With an even count the top is two entries wide: of 8
    // entries numbered from 0, the crest is 3 and its mirror image 4.
    constexpr int CREST = FIRST + TITLE_CYCLE_ENTRIES / 2 - 1;
    for (int j = 0; j < TITLE_CYCLE_ENTRIES / 2; j++)
        EXPECT_EQ(std::memcmp(TITLE_PALETTE + 3 * (FIRST + j), TITLE_PALETTE + 3 * (LAST - j), 3),
                  0)
            << "entries " << FIRST + j << " and " << LAST - j;
    const uint8_t* first = TITLE_PALETTE + 3 * FIRST;
    EXPECT_TRUE(first[2] > first[0] && first[2] > first[1] && luminance(FIRST) < 10)
        << FIRST << " dark blue";
    for (int entry : {CREST, CREST + 1})
        for (int channel = 0; channel < 3; channel++)
            EXPECT_EQ(TITLE_PALETTE[3 * entry + channel], 63) << entry << " white";
    // Checking the rising half is enough, since the symmetry checked above makes the other half
    // fall in the same way.
    for (int entry = FIRST + 1; entry <= CREST; entry++)
        EXPECT_GT(luminance(entry), luminance(entry - 1)) << entry << " brightens";
    // Neighbours, the wrap from the last entry to the first included, are
    // close enough that the rotation shows no seam.
    for (int j = 0; j < TITLE_CYCLE_ENTRIES; j++) {
        const uint8_t* a = TITLE_PALETTE + 3 * (FIRST + j);
        // The remainder makes the last entry's neighbour the first one, as they meet when the
        // colours rotate.
        const uint8_t* b = TITLE_PALETTE + 3 * (FIRST + (j + 1) % TITLE_CYCLE_ENTRIES);
        for (int channel = 0; channel < 3; channel++)
            EXPECT_LE(std::abs(a[channel] - b[channel]), 4) << FIRST + j << " channel " << channel;
        EXPECT_TRUE(a[2] >= a[0] && a[2] >= a[1]) << FIRST + j << " is blue to white";
    }
}

TEST(TitlePicture, LevelButtonsShowDistinctDigitsOnGrey) {
    // The ink patterns of the digits seen so far; each new one is compared with those before it,
    // so each pair is checked once.
    std::vector<std::vector<bool>> inks;
    for (int digit = 0; digit < LEVEL_BUTTONS; digit++) {
        std::vector<uint8_t> square = levelSquare(digit);
        std::vector<bool> ink;
        for (int i = 0; i < SQUARE * SQUARE; i++) {
            int x = i % SQUARE, y = i / SQUARE;
            ASSERT_TRUE(square[i] == 0 || isButtonGrey(square[i]))
                << digit << ": " << x << "," << y;
            ink.push_back(square[i] == 0);
            // The 12 x 12 pixels inside a bevel two pixels wide, where the digit has to stay.
            bool face = x >= 2 && x <= 13 && y >= 2 && y <= 13;
            EXPECT_TRUE(face || square[i] != 0)
                << digit << ": ink on the bevel at " << x << "," << y;
        }
        // A blank or nearly blank button would otherwise pass, since it too differs from the other
        // digits.
        EXPECT_GE(std::count(ink.begin(), ink.end(), true), 12) << digit;
        // A top edge brighter than the bottom edge makes the button look raised; the marking test
        // expects the reverse.
        EXPECT_GT(meanLuminance(square, 1, 1, 14), meanLuminance(square, 15 * SQUARE + 1, 1, 14))
            << digit << ": lit from above";
        for (size_t other = 0; other < inks.size(); other++)
            EXPECT_NE(ink, inks[other]) << digit << " looks like " << other;
        inks.push_back(ink);
    }
}

// The menu marks a level with XOR 15 over its square and unmarks it with the
// same operation.
TEST(TitlePicture, MarkingALevelButtonPressesItIn) {
    for (int digit = 0; digit < LEVEL_BUTTONS; digit++) {
        std::vector<uint8_t> square = levelSquare(digit), marked = square;
        // XOR 15 flips the low four bits: 0 becomes 15, white; 16 becomes 31 and 26 becomes 21.
        // The ramp darkens as the index grows, so light and dark greys change places.
        for (uint8_t& pixel : marked)
            pixel ^= 15;
        std::vector<uint8_t> twice = marked;
        for (uint8_t& pixel : twice)
            pixel ^= 15;
        EXPECT_EQ(twice, square) << digit << ": marking twice restores it";
        for (int i = 0; i < SQUARE * SQUARE; i++) {
            ASSERT_TRUE(marked[i] == 15 || (marked[i] >= 21 && marked[i] <= 31))
                << digit << " " << i;
            EXPECT_EQ(marked[i] == 15, square[i] == 0) << digit << ": the digit turns white";
        }
        // Index 34 is column 2 of row 2, so this averages the topmost line of the face, columns 2
        // to 13, without the bevel.
        double face = meanLuminance(marked, 2 * SQUARE + 2, 1, 12);
        EXPECT_LT(face, meanLuminance(square, 2 * SQUARE + 2, 1, 12)) << digit;
        EXPECT_LT(face, 30) << digit << ": a dark face";
        // The edge that was brighter is now the darker one, so the button looks pushed in.
        EXPECT_LT(meanLuminance(marked, 1, 1, 14), meanLuminance(marked, 15 * SQUARE + 1, 1, 14))
            << digit << ": the bevel reversed";
    }
}

TEST(TitlePicture, LabelsHoldLetteringAndTheirUnderlines) {
    for (const Area& label : LABELS) {
        int lowestInk = -1, letters = 0;
        // Spaces carry no ink, so they are left out of the minimum below: "Quick Fade" has 9
        // letters and needs at least 54 black pixels.
        for (const char* c = label.name; *c != 0; c++)
            letters += *c != ' ';
        int ink = 0;
        for (int y = label.top; y <= label.bottom; y++)
            for (int x = label.left; x <= label.right; x++) {
                uint8_t pixel = pixelAt(x, y);
                ASSERT_TRUE(pixel == 0 || isButtonGrey(pixel))
                    << label.name << " " << x << "," << y;
                ink += pixel == 0;
                // Rows are visited from top to bottom, so the last assignment leaves the lowest
                // row that has ink.
                if (pixel == 0)
                    lowestInk = y;
            }
        EXPECT_GE(ink, 6 * letters) << label.name;
        // Must hold before the row above lowestInk is read, so that this row is still inside the
        // label.
        ASSERT_GT(lowestInk, label.top) << label.name;
        std::vector<int> lowest, above;
        for (int x = label.left; x <= label.right; x++) {
            if (pixelAt(x, lowestInk) == 0)
                lowest.push_back(x);
            if (pixelAt(x, lowestInk - 1) == 0)
                above.push_back(x);
        }
        // An underline is exactly five black pixels side by side (five positions spanning 4) with
        // an empty row above. Plain lettering fails this, as its strokes normally continue in the
        // row above.
        bool underline = lowest.size() == 5 && lowest.back() - lowest.front() == 4 && above.empty();
        EXPECT_EQ(underline, label.underlined) << label.name;
        if (underline) {
            bool underALetter = false;
            // Looks upwards from the line's left end, past the empty row, for ink in the same
            // column, so that a line under a gap does not count.
            for (int y = label.top; y < lowestInk - 1; y++)
                underALetter = underALetter || pixelAt(lowest.front(), y) == 0;
            EXPECT_TRUE(underALetter) << label.name;
        }
    }
}

TEST(TitlePicture, IndicatorFramesAreSunkenAroundTheirSquares) {
    for (int label : OPTION_LABELS) {
        // The frame begins right after the label and is as wide as the row is high; the
        // indicator's square lies inside it.
        int left = label + OPTION_LABEL_WIDTH, squareLeft = indicatorX(label);
        for (int y = OPTION_ROW_TOP; y < OPTION_ROW_TOP + OPTION_ROW_HEIGHT; y++)
            for (int x = left; x < left + OPTION_ROW_HEIGHT; x++) {
                // The square's own pixels are exempt, because they may hold the indicator's
                // colour, which is neither black nor a button grey.
                bool square = x >= squareLeft && x < squareLeft + INDICATOR_SIZE &&
                              y >= INDICATOR_Y && y < INDICATOR_Y + INDICATOR_SIZE;
                ASSERT_TRUE(square || pixelAt(x, y) == 0 || isButtonGrey(pixelAt(x, y)))
                    << left << ": " << x << "," << y;
            }
        // Along the middle column, the first grey above the square is the
        // shadowed rim, the first below it the lit one.
        int x = squareLeft + 1, above = INDICATOR_Y - 1, below = INDICATOR_Y + INDICATOR_SIZE;
        // Steps over the black outline to the first pixel of another colour; the rows found are
        // checked against the option row's limits below.
        while (pixelAt(x, above) == 0)
            above--;
        while (pixelAt(x, below) == 0)
            below++;
        // Dark above and light below is the opposite of the raised buttons, so under the same
        // light the frame looks sunken.
        EXPECT_LT(luminance(pixelAt(x, above)), luminance(pixelAt(x, below))) << left;
        EXPECT_GE(above, OPTION_ROW_TOP + 2) << left;
        EXPECT_LE(below, OPTION_ROW_TOP + 13) << left;
    }
}

TEST(TitlePicture, OutsideTheControlsAreOnlyTheLogoAndTheGlow) {
    int logoGreys = 0, logoBlacks = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            if (inControls(x, y))
                continue;
            uint8_t pixel = pixelAt(x, y);
            ASSERT_TRUE(pixel == 0 || isButtonGrey(pixel) || isCycle(pixel)) << x << "," << y;
            // The logo has rows 48 to 123, 76 in all. Black and grey are expected there, but must
            // not appear in the glow above and below it.
            bool logoBand = y >= 48 && y < 124;
            // The row directly above the level buttons is left out of this stricter check; the
            // wider one before it still applies there.
            if (!logoBand && y < LEVEL_ROW_TOP - 1) {
                ASSERT_TRUE(isCycle(pixel)) << "only the glow at " << x << "," << y;
            }
            logoGreys += logoBand && isButtonGrey(pixel);
            logoBlacks += logoBand && pixel == 0;
        }
    // A quarter of the band's 320 x 76 pixels, which is 6080, must be grey; a missing or much
    // smaller logo would fail.
    EXPECT_GT(logoGreys, SCREEN_WIDTH * 76 / 4) << "the logo fills the middle";
    EXPECT_GT(logoBlacks, 500) << "the logo is outlined";
}

// The rotation hands each colour to the next higher entry, so the rings move
// outwards exactly when the index grows away from the glow's centre.
TEST(TitleGlow, CycleIndexGrowsOutwardsFromBehindTheLogo) {
    // Start, direction and number of steps of each ray. The lengths end on the screen: 160 steps
    // left from x = 160 reach 0, 159 steps right reach 319, and 44 steps down from y = 122 reach
    // 166.
    const struct {
        int x, y, dx, dy, length;
    } RAYS[] = {{160, 10, -1, 0, 160}, {160, 10, 1, 0, 159}, {160, 50, 0, -1, 50},
                {160, 122, 0, 1, 44},  {0, 84, 0, -1, 84},   {319, 84, 0, 1, 82}};
    for (const auto& ray : RAYS) {
        int grown = 0, previous = pixelAt(ray.x, ray.y);
        for (int i = 1; i <= ray.length; i++) {
            int index = pixelAt(ray.x + ray.dx * i, ray.y + ray.dy * i);
            ASSERT_TRUE(isCycle(index)) << ray.x << "," << ray.y << " step " << i;
            // The shortest signed step around the cycle, so that passing from the last entry to
            // the first counts as +1. With 64 entries that difference is -63: -63 + 96 = 33, and
            // 33 - 32 = 1. The added one and a half cycles keep the sum positive, as a negative
            // remainder would spoil the result.
            int step = (index - previous + TITLE_CYCLE_ENTRIES * 3 / 2) % TITLE_CYCLE_ENTRIES -
                       TITLE_CYCLE_ENTRIES / 2;
            EXPECT_GE(step, -1) << "only dither steps back, " << ray.x << "," << ray.y << " " << i;
            grown += step;
            previous = index;
        }
        // Single steps may stand still or go back by one, so the total shows the direction: each
        // ray must gain at least half a cycle.
        EXPECT_GE(grown, TITLE_CYCLE_ENTRIES / 2) << ray.x << "," << ray.y;
    }
}
