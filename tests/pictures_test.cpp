// The background pictures the build paints: each a whole file that keeps the
// conventions, leaves the game its places on the screen untouched by the
// backdrop, and shows a theme of its own. The icons painted from the first
// picture are each put in place whole.

#include "files/picture_file.h"
#include "state/artwork.h"
#include "state/screen_layout.h"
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

// Checks the painted picture files byte by byte, then runs the two generator programs to see that
// their output is repeatable and that a failed write does no damage. The fixture reads the ten
// pictures once into a shared array, and its tests look up pixels, palette components and
// brightness there without changing it. The generator tests work in temporary directories named
// after the process, start the program through the shell, and judge it by its exit status, its
// messages and the files it leaves.
constexpr int PICTURES = 10;
constexpr int HEADER = PICTURE_HEADER_SIZE;
constexpr int PALETTE = PICTURE_PALETTE_AT;
constexpr int GROUND = GLYPH_GROUND_INDEX;
constexpr int SHADOW = GLYPH_SHADOW_INDEX;
// Right of the well's frame and its shadow, only the backdrop shows.
constexpr int BACKDROP_ONLY_X = 230;

// A file that cannot be opened gives an empty vector rather than an error, so it shows up as a
// wrong size or wrong contents.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string pictureName(int number) {
    return "KBACK" + std::to_string(number) + ".KPX";
}

class Pictures : public testing::Test {
  protected:
    // Runs once before the first test of the suite, so the files are read once and not for every
    // test.
    static void SetUpTestSuite() {
        for (int n = 0; n < PICTURES; n++)
            files[n] = readFile(std::string(KAPLIX_PICTURES_DIR) + "/" + pictureName(n));
    }
    // Neither lookup checks its index; both rely on the file having been loaded whole.
    static int pixel(int n, int x, int y) { return files[n][HEADER + screenAt(x, y)]; }
    static int component(int n, int index, int c) { return files[n][PALETTE + 3 * index + c]; }
    // On the 6-bit scale of the palette.
    static double luminance(int n, int index) {
        // The weights add up to 1, so the result stays between 0 and 63: white gives 63, full
        // green alone about 37.
        return 0.299 * component(n, index, 0) + 0.587 * component(n, index, 1) +
               0.114 * component(n, index, 2);
    }
    static std::vector<uint8_t> files[PICTURES];
};

std::vector<uint8_t> Pictures::files[PICTURES];

} // namespace

TEST_F(Pictures, EachIsAWholeFileWithItsNumberInTheHeader) {
    for (int n = 0; n < PICTURES; n++) {
        ASSERT_EQ(files[n].size(), size_t(PICTURE_FILE_SIZE)) << pictureName(n);
        EXPECT_EQ(std::string(files[n].begin(), files[n].begin() + 3), "KPX") << n;
        // The number is a single character, which is enough for pictures 0 to 9.
        EXPECT_EQ(files[n][3], '0' + n);
    }
}

TEST_F(Pictures, EachKeepsEveryConvention) {
    for (int n = 0; n < PICTURES; n++) {
        // The problems are gathered into one text, so a failure lists everything wrong with a
        // picture at once.
        std::string report;
        for (const std::string& problem : pictureProblems(files[n]))
            report += "\n  " + problem;
        EXPECT_EQ(report, "") << pictureName(n);
    }
}

TEST_F(Pictures, TheEmptyWellIsADarkGroundWithoutOutlineOrBlockShades) {
    for (int n = 0; n < PICTURES; n++) {
        // Collects the palette entries in use, so that brightness is tested once per entry and not
        // for each pixel.
        std::set<int> used;
        // bottom() and right() are the last row and column inside the rectangle, hence the <=
        // here.
        for (int y = WELL.y; y <= WELL.bottom(); y++)
            for (int x = WELL.x; x <= WELL.right(); x++) {
                int index = pixel(n, x, y);
                ASSERT_NE(index, OUTLINE_INDEX) << n << " " << x << " " << y;
                ASSERT_FALSE(index >= BLOCK_SHADES_BASE && index <= BLOCK_SHADES_LAST)
                    << n << " " << x << " " << y;
                used.insert(index);
            }
        for (int index : used)
            EXPECT_LT(luminance(n, index), 10) << pictureName(n) << " entry " << index;
    }
}

TEST_F(Pictures, TheSlotsRunDownBothWallsInTheGround) {
    for (int n = 0; n < PICTURES; n++)
        for (const ScreenRect& groove : MARK_GROOVES)
            for (int x = groove.x; x <= groove.right(); x++)
                for (int y = groove.y; y <= groove.bottom(); y++)
                    ASSERT_EQ(pixel(n, x, y), GROUND) << pictureName(n) << " " << x << " " << y;
}

// A field is a start position and a glyph count, so its loops stop before the end: three glyphs
// cover 3 * PANEL_GLYPH_WIDTH columns.
TEST_F(Pictures, EveryGlyphPlaceIsGround) {
    for (int n = 0; n < PICTURES; n++)
        for (const PanelField& field : PANEL_FIELDS)
            for (int y = field.y; y < field.y + PANEL_GLYPH_HEIGHT; y++)
                for (int x = field.x; x < field.x + PANEL_GLYPH_WIDTH * field.glyphs; x++)
                    ASSERT_EQ(pixel(n, x, y), GROUND) << pictureName(n) << " " << x << " " << y;
}

// The ground carries the dark lettering of the record panels and caption as
// well as the digits, so it is light and everything drawn on it darker.
TEST_F(Pictures, TheDigitsAndLetteringStandOutFromTheirLightGround) {
    for (int n = 0; n < PICTURES; n++) {
        EXPECT_GT(luminance(n, GROUND), 44) << pictureName(n);
        EXPECT_LT(luminance(n, SHADOW), luminance(n, GROUND)) << pictureName(n);
        // With a ground of 50, the outline has to be below 15 and each stroke shade below 35; the
        // shadow need only be darker than the ground.
        EXPECT_LT(luminance(n, OUTLINE_INDEX), luminance(n, GROUND) - 35) << pictureName(n);
        for (int k = 0; k < GLYPH_STROKE_SHADES; k++)
            EXPECT_LT(luminance(n, GLYPH_STROKE_BASE + k), luminance(n, GROUND) - 15)
                << pictureName(n) << " shade " << k;
    }
}

TEST_F(Pictures, EveryBlockRampRisesFromAColourToALighterOne) {
    for (int n = 0; n < PICTURES; n++)
        for (int c = 0; c < BLOCK_COLOURS; c++) {
            // The shades of a colour are consecutive palette entries, so darkest + k is shade k.
            int darkest = blockShade(c, 0);
            int strongest = std::max(
                {component(n, darkest, 0), component(n, darkest, 1), component(n, darkest, 2)});
            int weakest = std::min(
                {component(n, darkest, 0), component(n, darkest, 1), component(n, darkest, 2)});
            // Even the darkest shade must be a visible colour, not black or grey: (20, 10, 10)
            // passes with a spread of 10, (20, 18, 15) fails with 5.
            EXPECT_GE(strongest, 16) << pictureName(n) << " colour " << c;
            EXPECT_GE(strongest - weakest, 8) << pictureName(n) << " colour " << c;
            for (int k = 1; k < BLOCK_SHADES; k++)
                EXPECT_GT(luminance(n, darkest + k), luminance(n, darkest + k - 1))
                    << pictureName(n) << " colour " << c << " shade " << k;
        }
}

TEST_F(Pictures, TheBlockColoursAreTheSameAtEveryLevel) {
    // Each picture is compared with picture 0, which makes them all equal to one another. The last
    // shade is included, so the range ends one entry after it.
    for (int n = 1; n < PICTURES; n++)
        EXPECT_TRUE(std::equal(files[0].begin() + PALETTE + 3 * BLOCK_SHADES_BASE,
                               files[0].begin() + PALETTE + 3 * (BLOCK_SHADES_LAST + 1),
                               files[n].begin() + PALETTE + 3 * BLOCK_SHADES_BASE))
            << pictureName(n);
}

TEST_F(Pictures, EachShowsABackdropOfItsOwn) {
    for (int n = 0; n < PICTURES; n++) {
        std::set<int> backdrop;
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x = BACKDROP_ONLY_X; x < SCREEN_WIDTH; x++)
                backdrop.insert(pixel(n, x, y));
        // Counts distinct palette entries, not distinct colours.
        EXPECT_GE(backdrop.size(), 64u) << pictureName(n);
        // Takes each pair once, 45 in all.
        for (int m = 0; m < n; m++) {
            int different = 0;
            // The header is skipped because its number differs anyway. Palette bytes count too,
            // but 768 of them cannot reach 20000, so the pixels themselves must differ.
            for (int i = HEADER; i < PICTURE_FILE_SIZE; i++)
                different += files[n][i] != files[m][i];
            EXPECT_GT(different, 20000) << pictureName(n) << " and " << pictureName(m);
        }
    }
}

TEST(PictureGenerator, PaintsTheSameBytesEveryRun) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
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

// A picture that cannot be written stops the generator with a message, and
// neither a partial file nor a temporary one is left beside the others.
TEST(PictureGenerator, AnOutputThatCannotBeWrittenLeavesNothingBehind) {
    std::filesystem::path directory = std::filesystem::temp_directory_path() /
                                      ("kaplix_pictures_taken_" + std::to_string(getpid()));
    // A directory takes the name of picture 3, so no file can be put there.
    std::filesystem::create_directories(directory / pictureName(3));
    std::string command = std::string(KAPLIX_MAKE_PICTURES) + " " + directory.string() + " 2>" +
                          (directory / "err").string();
    EXPECT_NE(std::system(command.c_str()), 0);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        left.insert(entry.path().filename().string());
    // Pictures 0 to 2 were written before the failure and 4 to 9 are absent, so the generator
    // stopped at the first error. The err file is the shell's redirected output.
    EXPECT_EQ(left, (std::set<std::string>{pictureName(0), pictureName(1), pictureName(2),
                                           pictureName(3), "err"}));
    EXPECT_TRUE(std::filesystem::is_directory(directory / pictureName(3)));
    std::ifstream in((directory / "err").string());
    std::string message((std::istreambuf_iterator<char>(in)), {});
    // Only the part up to the colon is compared; the reason after it is left open.
    EXPECT_NE(message.find("kaplix-make-pictures: cannot write " +
                           (directory / pictureName(3)).string() + ": "),
              std::string::npos)
        << message;
    std::filesystem::remove_all(directory);
}

// An icon is put in place whole or not at all: under a file-size limit that
// the larger icons pass, each icon there before is either its old bytes or a
// whole new PNG, never a part of one; a write refused (the limit's signal
// ignored) says why and leaves no temporary file, and one killed by the
// limit's signal leaves the old icon as it was.
TEST(IconGenerator, AnIconThatCannotBeWrittenWholeKeepsTheOldOne) {
    const std::string OLD = "an old icon";
    // The closing chunk of a PNG: a zero length, the type IEND and its checksum. The explicit 12
    // is needed because the text starts with zero bytes, where a plain C string would end.
    const std::string PNG_END("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    // Must list exactly the sizes the generator writes, as the directory is later compared with
    // these names.
    const int SIZES[] = {16, 22, 24, 32, 48, 64, 128, 192, 256, 512};
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed by the limit" : "refused by the limit");
        std::filesystem::path directory =
            std::filesystem::temp_directory_path() /
            ("kaplix_icons_" + std::to_string(getpid()) + (killed ? "_killed" : "_refused"));
        // Process ids are reused, so a directory left by an earlier run is cleared first.
        std::filesystem::remove_all(directory);
        // The icons get a directory of their own, so that err and icon.cpp stay out of the listing
        // below.
        std::filesystem::create_directories(directory / "icons");
        std::set<std::string> names;
        for (int size : SIZES) {
            std::string name = "kaplix-" + std::to_string(size) + ".png";
            std::ofstream(directory / "icons" / name) << OLD;
            names.insert(name);
        }
        // The parentheses keep the limit inside a subshell, away from the test itself. An ignored
        // signal stays ignored across exec, so with the trap an oversized write fails with an
        // error; without it the signal kills the generator. The && keeps the generator from
        // running if the limit cannot be set.
        std::string command =
            "(" + std::string(killed ? "" : "trap '' XFSZ; ") + "ulimit -f 1 && exec " +
            KAPLIX_MAKE_ICONS + " " + KAPLIX_PICTURES_DIR + "/KBACK0.KPX " +
            (directory / "icons").string() + " " + (directory / "icon.cpp").string() + ") 2>" +
            (directory / "err").string();
        EXPECT_NE(std::system(command.c_str()), 0);
        int whole = 0, old = 0;
        for (int size : SIZES) {
            std::string name = "kaplix-" + std::to_string(size) + ".png";
            std::vector<uint8_t> bytes = readFile((directory / "icons" / name).string());
            std::string text(bytes.begin(), bytes.end());
            // The size is tested first, since the subtraction in the last part would wrap round
            // for a text shorter than the ending.
            bool isWhole = text.size() > PNG_END.size() && text.rfind("\x89PNG", 0) == 0 &&
                           text.compare(text.size() - PNG_END.size(), PNG_END.size(), PNG_END) == 0;
            whole += isWhole;
            old += text == OLD;
            EXPECT_TRUE(isWhole || text == OLD) << name << " holds " << text.size() << " bytes";
        }
        // Both counts must be above zero: some icons fitted under the limit and some did not, so
        // the run was really cut off partway.
        EXPECT_GT(whole, 0);
        EXPECT_GT(old, 0);
        // A killed process has no chance to tidy up or explain itself, so leftovers and the
        // message are checked only for the refused write.
        if (!killed) {
            std::set<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(directory / "icons"))
                left.insert(entry.path().filename().string());
            EXPECT_EQ(left, names);
            std::vector<uint8_t> said = readFile((directory / "err").string());
            // The system's text for a write beyond the file-size limit.
            EXPECT_NE(std::string(said.begin(), said.end()).find("File too large"),
                      std::string::npos);
        }
        std::filesystem::remove_all(directory);
    }
}
