// The background pictures the build paints: each a whole file that keeps the
// conventions, leaves the game its places on the screen untouched by the
// backdrop, and shows a theme of its own.

#include "tools/picture_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PICTURES = 10;
constexpr size_t FILE_SIZE = 64772;
constexpr int HEADER = 4;
constexpr int WIDTH = 320;
constexpr int PALETTE = HEADER + 64000;

constexpr int OUTLINE = 1;
constexpr int GROUND = 20;
constexpr int SHADOW = 17;
constexpr int BLOCK_FIRST = 32, BLOCK_LAST = 87;
constexpr int BLOCK_COLOURS = 7, BLOCK_SHADES = 8;
constexpr int DIGIT_STROKES = 72;
constexpr int WELL_LEFT = 110, WELL_RIGHT = 209, WELL_TOP = 9, WELL_BOTTOM = 188;
constexpr int SLOT_XS[] = {104, 105, 214, 215};

struct Glyphs {
    int x, y, count;
};
constexpr Glyphs GLYPH_ROWS[] = {{17, 11, 3}, {54, 11, 5}, {54, 38, 5}, {63, 65, 3}, {72, 92, 1}};

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string pictureName(int number) {
    return "KBACK" + std::to_string(number) + ".KPX";
}

class Pictures : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (int n = 0; n < PICTURES; n++)
            files[n] = readFile(std::string(KAPLIX_PICTURES_DIR) + "/" + pictureName(n));
    }
    static int pixel(int n, int x, int y) { return files[n][HEADER + WIDTH * y + x]; }
    static int component(int n, int index, int c) { return files[n][PALETTE + 3 * index + c]; }
    // On the 6-bit scale of the palette.
    static double luminance(int n, int index) {
        return 0.299 * component(n, index, 0) + 0.587 * component(n, index, 1) +
               0.114 * component(n, index, 2);
    }
    static std::vector<uint8_t> files[PICTURES];
};

std::vector<uint8_t> Pictures::files[PICTURES];

} // namespace

TEST_F(Pictures, EachIsAWholeFileWithItsNumberInTheHeader) {
    for (int n = 0; n < PICTURES; n++) {
        ASSERT_EQ(files[n].size(), FILE_SIZE) << pictureName(n);
        EXPECT_EQ(std::string(files[n].begin(), files[n].begin() + 3), "KPX") << n;
        EXPECT_EQ(files[n][3], '0' + n);
    }
}

TEST_F(Pictures, EachKeepsEveryConvention) {
    for (int n = 0; n < PICTURES; n++) {
        std::string report;
        for (const std::string& problem : pictureProblems(files[n]))
            report += "\n  " + problem;
        EXPECT_EQ(report, "") << pictureName(n);
    }
}

TEST_F(Pictures, TheEmptyWellIsADarkGroundWithoutOutlineOrBlockShades) {
    for (int n = 0; n < PICTURES; n++) {
        std::set<int> used;
        for (int y = WELL_TOP; y <= WELL_BOTTOM; y++)
            for (int x = WELL_LEFT; x <= WELL_RIGHT; x++) {
                int index = pixel(n, x, y);
                ASSERT_NE(index, OUTLINE) << n << " " << x << " " << y;
                ASSERT_FALSE(index >= BLOCK_FIRST && index <= BLOCK_LAST)
                    << n << " " << x << " " << y;
                used.insert(index);
            }
        for (int index : used)
            EXPECT_LT(luminance(n, index), 10) << pictureName(n) << " entry " << index;
    }
}

TEST_F(Pictures, TheSlotsRunDownBothWallsInTheGround) {
    for (int n = 0; n < PICTURES; n++)
        for (int x : SLOT_XS)
            for (int y = WELL_TOP; y <= WELL_BOTTOM; y++)
                ASSERT_EQ(pixel(n, x, y), GROUND) << pictureName(n) << " " << x << " " << y;
}

TEST_F(Pictures, EveryGlyphPlaceIsGround) {
    for (int n = 0; n < PICTURES; n++)
        for (const Glyphs& g : GLYPH_ROWS)
            for (int y = g.y; y < g.y + 14; y++)
                for (int x = g.x; x < g.x + 9 * g.count; x++)
                    ASSERT_EQ(pixel(n, x, y), GROUND) << pictureName(n) << " " << x << " " << y;
}

// The ground carries the dark lettering of the record panels and caption as
// well as the digits, so it is light and everything drawn on it darker.
TEST_F(Pictures, TheDigitsAndLetteringStandOutFromTheirLightGround) {
    for (int n = 0; n < PICTURES; n++) {
        EXPECT_GT(luminance(n, GROUND), 44) << pictureName(n);
        EXPECT_LT(luminance(n, SHADOW), luminance(n, GROUND)) << pictureName(n);
        EXPECT_LT(luminance(n, 1), luminance(n, GROUND) - 35) << pictureName(n);
        for (int k = 0; k < 7; k++)
            EXPECT_LT(luminance(n, DIGIT_STROKES + k), luminance(n, GROUND) - 15)
                << pictureName(n) << " shade " << k;
    }
}

TEST_F(Pictures, EveryBlockRampRisesFromAColourToALighterOne) {
    for (int n = 0; n < PICTURES; n++)
        for (int c = 0; c < BLOCK_COLOURS; c++) {
            int darkest = BLOCK_FIRST + BLOCK_SHADES * c;
            int strongest = std::max(
                {component(n, darkest, 0), component(n, darkest, 1), component(n, darkest, 2)});
            int weakest = std::min(
                {component(n, darkest, 0), component(n, darkest, 1), component(n, darkest, 2)});
            EXPECT_GE(strongest, 16) << pictureName(n) << " colour " << c;
            EXPECT_GE(strongest - weakest, 8) << pictureName(n) << " colour " << c;
            for (int k = 1; k < BLOCK_SHADES; k++)
                EXPECT_GT(luminance(n, darkest + k), luminance(n, darkest + k - 1))
                    << pictureName(n) << " colour " << c << " shade " << k;
        }
}

TEST_F(Pictures, TheBlockColoursAreTheSameAtEveryLevel) {
    for (int n = 1; n < PICTURES; n++)
        EXPECT_TRUE(std::equal(files[0].begin() + PALETTE + 3 * BLOCK_FIRST,
                               files[0].begin() + PALETTE + 3 * (BLOCK_LAST + 1),
                               files[n].begin() + PALETTE + 3 * BLOCK_FIRST))
            << pictureName(n);
}

TEST_F(Pictures, EachShowsABackdropOfItsOwn) {
    for (int n = 0; n < PICTURES; n++) {
        std::set<int> backdrop;
        for (int y = 0; y < 200; y++)
            for (int x = 230; x < WIDTH; x++)
                backdrop.insert(pixel(n, x, y));
        EXPECT_GE(backdrop.size(), 64u) << pictureName(n);
        for (int m = 0; m < n; m++) {
            int different = 0;
            for (int i = HEADER; i < PALETTE + 768; i++)
                different += files[n][i] != files[m][i];
            EXPECT_GT(different, 20000) << pictureName(n) << " and " << pictureName(m);
        }
    }
}

TEST(PictureGenerator, PaintsTheSameBytesEveryRun) {
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("kaplix_pictures_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::string command = std::string(KAPLIX_MAKE_PICTURES) + " " + directory.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int n = 0; n < PICTURES; n++)
        EXPECT_EQ(readFile((directory / pictureName(n)).string()),
                  readFile(std::string(KAPLIX_PICTURES_DIR) + "/" + pictureName(n)))
            << pictureName(n);
    std::filesystem::remove_all(directory);
}
