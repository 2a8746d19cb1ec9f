// The title picture and its palette: the indices each part may use, the
// palette layout the menu's effects rely on, and the controls at the places
// where the menu marks and lights them.

#include "art/artwork.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

const uint8_t* const TITLE_PALETTE = TitlePicture + TITLE_PIXELS;
constexpr int SQUARE = 16;
constexpr int LEVEL_ROW_TOP = 168;
constexpr int OPTION_ROW_TOP = 184;

uint8_t pixelAt(int x, int y) {
    return TitlePicture[320 * y + x];
}

double luminance(int entry) {
    const uint8_t* c = TITLE_PALETTE + 3 * entry;
    return 0.30 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

bool isButtonGrey(int index) {
    return index >= 16 && index <= 26;
}
bool isCycle(int index) {
    return index >= 32 && index <= 127;
}

struct Area {
    const char* name;
    int left, top, right, bottom; // inclusive
    bool underlined;
};

constexpr Area LABELS[] = {
    {"Select Level", 40, LEVEL_ROW_TOP, 120, LEVEL_ROW_TOP + 15, false},
    {"Quick Fade", 16, OPTION_ROW_TOP, 95, OPTION_ROW_TOP + 15, true},
    {"Smooth", 112, OPTION_ROW_TOP, 191, OPTION_ROW_TOP + 15, true},
    {"Quick Erase", 208, OPTION_ROW_TOP, 287, OPTION_ROW_TOP + 15, true},
};

// The indicator frames, each with the left edge of its 4 x 4 square.
constexpr struct { int left, squareLeft; } FRAMES[] = {{96, 102}, {192, 198}, {288, 294}};
constexpr int SQUARE_TOP = 190;

int levelLeft(int digit) {
    return 121 + SQUARE * digit;
}

bool inControls(int x, int y) {
    if (y >= LEVEL_ROW_TOP && y < OPTION_ROW_TOP)
        return x >= 40 && x < levelLeft(10);
    return y >= OPTION_ROW_TOP && x >= 16 && x <= 303;
}

// The 16 x 16 square of level button d, rows top first.
std::vector<uint8_t> levelSquare(int digit) {
    std::vector<uint8_t> square;
    for (int y = LEVEL_ROW_TOP; y < LEVEL_ROW_TOP + SQUARE; y++)
        for (int x = levelLeft(digit); x < levelLeft(digit) + SQUARE; x++)
            square.push_back(pixelAt(x, y));
    return square;
}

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
        ASSERT_TRUE(index == 0 || index == 12 || isButtonGrey(index) || isCycle(index))
            << "index " << index << " at " << i % 320 << "," << i / 320;
    }
}

TEST(TitlePalette, BasicColoursHoldTheMenuColours) {
    const uint8_t* p = TITLE_PALETTE;
    EXPECT_EQ(p[0] + p[1] + p[2], 0) << "0 black";
    EXPECT_EQ(p[3 * 15] + p[3 * 15 + 1] + p[3 * 15 + 2], 3 * 63) << "15 white";
    EXPECT_TRUE(p[3] < p[5] && p[4] < p[5] && p[5] <= 48) << "1 dark blue";
    EXPECT_TRUE(p[36] == 63 && p[37] < 32 && p[38] < 32) << "12 bright red";
    EXPECT_TRUE(p[42] >= 50 && p[43] >= 50 && p[44] < 32) << "14 yellow";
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
    for (int entry = 17; entry <= 31; entry++) {
        int step = TITLE_PALETTE[3 * (entry - 1)] - TITLE_PALETTE[3 * entry];
        EXPECT_TRUE(step == 3 || step == 4) << entry << " falls by " << step;
    }
}

TEST(TitlePalette, CycleRampIsSymmetricSmoothAndBlue) {
    for (int j = 0; j < 48; j++)
        EXPECT_EQ(std::memcmp(TITLE_PALETTE + 3 * (32 + j), TITLE_PALETTE + 3 * (127 - j), 3), 0)
            << "entries " << 32 + j << " and " << 127 - j;
    const uint8_t* first = TITLE_PALETTE + 3 * 32;
    EXPECT_TRUE(first[2] > first[0] && first[2] > first[1] && luminance(32) < 10) << "32 dark blue";
    for (int entry : {79, 80})
        for (int channel = 0; channel < 3; channel++)
            EXPECT_EQ(TITLE_PALETTE[3 * entry + channel], 63) << entry << " white";
    for (int entry = 33; entry <= 79; entry++)
        EXPECT_GT(luminance(entry), luminance(entry - 1)) << entry << " brightens";
    // Neighbours, the wrap from 127 to 32 included, are close enough that the
    // rotation shows no seam.
    for (int j = 0; j < 96; j++) {
        const uint8_t* a = TITLE_PALETTE + 3 * (32 + j);
        const uint8_t* b = TITLE_PALETTE + 3 * (32 + (j + 1) % 96);
        for (int channel = 0; channel < 3; channel++)
            EXPECT_LE(std::abs(a[channel] - b[channel]), 4) << 32 + j << " channel " << channel;
        EXPECT_TRUE(a[2] >= a[0] && a[2] >= a[1]) << 32 + j << " is blue to white";
    }
}

TEST(TitlePicture, LevelButtonsShowDistinctDigitsOnGrey) {
    std::vector<std::vector<bool>> inks;
    for (int digit = 0; digit < 10; digit++) {
        std::vector<uint8_t> square = levelSquare(digit);
        std::vector<bool> ink;
        for (int i = 0; i < SQUARE * SQUARE; i++) {
            int x = i % SQUARE, y = i / SQUARE;
            ASSERT_TRUE(square[i] == 0 || isButtonGrey(square[i]))
                << digit << ": " << x << "," << y;
            ink.push_back(square[i] == 0);
            bool face = x >= 2 && x <= 13 && y >= 2 && y <= 13;
            EXPECT_TRUE(face || square[i] != 0)
                << digit << ": ink on the bevel at " << x << "," << y;
        }
        EXPECT_GE(std::count(ink.begin(), ink.end(), true), 12) << digit;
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
    for (int digit = 0; digit < 10; digit++) {
        std::vector<uint8_t> square = levelSquare(digit), marked = square;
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
        double face = meanLuminance(marked, 2 * SQUARE + 2, 1, 12);
        EXPECT_LT(face, meanLuminance(square, 2 * SQUARE + 2, 1, 12)) << digit;
        EXPECT_LT(face, 30) << digit << ": a dark face";
        EXPECT_LT(meanLuminance(marked, 1, 1, 14), meanLuminance(marked, 15 * SQUARE + 1, 1, 14))
            << digit << ": the bevel reversed";
    }
}

TEST(TitlePicture, LabelsHoldLetteringAndTheirUnderlines) {
    for (const Area& label : LABELS) {
        int lowestInk = -1, letters = 0;
        for (const char* c = label.name; *c != 0; c++)
            letters += *c != ' ';
        int ink = 0;
        for (int y = label.top; y <= label.bottom; y++)
            for (int x = label.left; x <= label.right; x++) {
                uint8_t pixel = pixelAt(x, y);
                ASSERT_TRUE(pixel == 0 || isButtonGrey(pixel))
                    << label.name << " " << x << "," << y;
                ink += pixel == 0;
                if (pixel == 0)
                    lowestInk = y;
            }
        EXPECT_GE(ink, 6 * letters) << label.name;
        ASSERT_GT(lowestInk, label.top) << label.name;
        std::vector<int> lowest, above;
        for (int x = label.left; x <= label.right; x++) {
            if (pixelAt(x, lowestInk) == 0)
                lowest.push_back(x);
            if (pixelAt(x, lowestInk - 1) == 0)
                above.push_back(x);
        }
        bool underline = lowest.size() == 5 && lowest.back() - lowest.front() == 4 && above.empty();
        EXPECT_EQ(underline, label.underlined) << label.name;
        if (underline) {
            bool underALetter = false;
            for (int y = label.top; y < lowestInk - 1; y++)
                underALetter = underALetter || pixelAt(lowest.front(), y) == 0;
            EXPECT_TRUE(underALetter) << label.name;
        }
    }
}

TEST(TitlePicture, IndicatorFramesAreSunkenAroundTheirSquares) {
    for (const auto& frame : FRAMES) {
        for (int y = OPTION_ROW_TOP; y < OPTION_ROW_TOP + SQUARE; y++)
            for (int x = frame.left; x < frame.left + SQUARE; x++) {
                bool square = x >= frame.squareLeft && x < frame.squareLeft + 4 &&
                              y >= SQUARE_TOP && y < SQUARE_TOP + 4;
                ASSERT_TRUE(square || pixelAt(x, y) == 0 || isButtonGrey(pixelAt(x, y)))
                    << frame.left << ": " << x << "," << y;
            }
        // Along the middle column, the first grey above the square is the
        // shadowed rim, the first below it the lit one.
        int x = frame.squareLeft + 1, above = SQUARE_TOP - 1, below = SQUARE_TOP + 4;
        while (pixelAt(x, above) == 0)
            above--;
        while (pixelAt(x, below) == 0)
            below++;
        EXPECT_LT(luminance(pixelAt(x, above)), luminance(pixelAt(x, below))) << frame.left;
        EXPECT_GE(above, OPTION_ROW_TOP + 2) << frame.left;
        EXPECT_LE(below, OPTION_ROW_TOP + 13) << frame.left;
    }
}

TEST(TitlePicture, OutsideTheControlsAreOnlyTheLogoAndTheGlow) {
    int logoGreys = 0, logoBlacks = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            if (inControls(x, y))
                continue;
            uint8_t pixel = pixelAt(x, y);
            ASSERT_TRUE(pixel == 0 || isButtonGrey(pixel) || isCycle(pixel)) << x << "," << y;
            bool logoBand = y >= 48 && y < 124;
            if (!logoBand && y < LEVEL_ROW_TOP - 1) {
                ASSERT_TRUE(isCycle(pixel)) << "only the glow at " << x << "," << y;
            }
            logoGreys += logoBand && isButtonGrey(pixel);
            logoBlacks += logoBand && pixel == 0;
        }
    EXPECT_GT(logoGreys, 320 * 76 / 4) << "the logo fills the middle";
    EXPECT_GT(logoBlacks, 500) << "the logo is outlined";
}

// The rotation hands each colour to the next higher entry, so the rings move
// outwards exactly when the index grows away from the glow's centre.
TEST(TitleGlow, CycleIndexGrowsOutwardsFromBehindTheLogo) {
    const struct {
        int x, y, dx, dy, length;
    } RAYS[] = {{160, 10, -1, 0, 160}, {160, 10, 1, 0, 159}, {160, 50, 0, -1, 50},
                {160, 122, 0, 1, 44},  {0, 84, 0, -1, 84},   {319, 84, 0, 1, 82}};
    for (const auto& ray : RAYS) {
        int grown = 0, previous = pixelAt(ray.x, ray.y);
        for (int i = 1; i <= ray.length; i++) {
            int index = pixelAt(ray.x + ray.dx * i, ray.y + ray.dy * i);
            ASSERT_TRUE(isCycle(index)) << ray.x << "," << ray.y << " step " << i;
            int step = (index - previous + 96 + 48) % 96 - 48;
            EXPECT_GE(step, -1) << "only dither steps back, " << ray.x << "," << ray.y << " " << i;
            grown += step;
            previous = index;
        }
        EXPECT_GE(grown, 48) << ray.x << "," << ray.y;
    }
}
