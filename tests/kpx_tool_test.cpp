// The picture tool run as a program on pictures and PNG files made here, and
// the convention check called directly on pictures that each break one rule.

#include "files/picture_file.h"
#include "state/artwork.h"
#include "state/screen_layout.h"
#include "tools/picture_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <tuple>
#include <zlib.h>

namespace {

constexpr int W = SCREEN_WIDTH, H = SCREEN_HEIGHT;
// The palette fills the last 768 bytes of a picture file: 4 header bytes, 320 x 200 = 64000 pixel
// indices, then 256 entries of three bytes, 4 + 64000 + 768 = 64772 bytes in all. That is why the
// case that cuts one byte off expects "64771 bytes".
constexpr size_t PALETTE_START = PICTURE_PALETTE_AT;
constexpr size_t PICTURE_SIZE = PICTURE_FILE_SIZE;

using Bytes = std::vector<uint8_t>;

// Returns a reference into the buffer, so the same call reads and writes a pixel. Nothing checks
// the range: after a resize, use it just for rows that are still there, as the short-picture test
// does with row 9 of ten.
uint8_t& pixel(Bytes& p, int x, int y) {
    return p[PICTURE_HEADER_SIZE + screenAt(x, y)];
}
// Index 256 is allowed as an end pointer, since it lands exactly on the end of a whole picture.
// The tests use pairs of these pointers as half-open ranges, such as dac(back, 100) to dac(back,
// 256) for entries 100 to 255.
uint8_t* dac(Bytes& p, int index) {
    return p.data() + PALETTE_START + 3 * index;
}
// Values are cut to a byte but not held to the DAC's 0 to 63. The rule tests need that freedom to
// store a red of 64.
void setColour(Bytes& p, int index, int r, int g, int b) {
    dac(p, index)[0] = uint8_t(r), dac(p, index)[1] = uint8_t(g), dac(p, index)[2] = uint8_t(b);
}

void fill(Bytes& p, int left, int top, int width, int height, uint8_t index) {
    for (int y = top; y < top + height; y++)
        for (int x = left; x < left + width; x++)
            pixel(p, x, y) = index;
}

// Shade k of ramp c as fractions of full red, green and blue scaled by a rising
// value. Colours 3 and 5 draw the glyphs, so they get the light hues.
const double RAMP_HUES[7][3] = {{1, 0, 0}, {1, 0.5, 0}, {0, 0, 1}, {1, 1, 0},
                                {0, 1, 1}, {0, 1, 0},   {1, 0, 1}};
// The value rises from 45% of 63 at shade 0 to the full 63 at shade 7, about 4.95 a step. A pure
// red ramp thus runs from 28 to 63 with no two neighbouring shades alike, which the check for flat
// ramps needs. Calling it again for the same colour replaces all eight entries, and that is how
// the cases spoil a ramp.
void setRamp(Bytes& p, int c, const double* hue) {
    for (int k = 0; k < 8; k++) {
        double value = 63 * (0.45 + 0.55 * k / 7);
        setColour(p, blockShade(c, k), int(std::lround(hue[0] * value)),
                  int(std::lround(hue[1] * value)), int(std::lround(hue[2] * value)));
    }
}
// GREY has equal parts, hence no hue to compare: one such ramp passes, but two of them clash. ROSE
// lies just too close to the pure red of colour 0. Its shade 5 is (53, 0, 19), or (215, 0, 77) in
// 8 bits, a hue of about 338.5 degrees, so the check reports 339 and a gap of 21 where 25 is
// needed.
const double GREY[3] = {0.6, 0.6, 0.6}, ROSE[3] = {1, 0, 0.36};

// Every index and every DAC value occurs somewhere, so a round trip that
// loses any of them shows.
Bytes goodPicture() {
    Bytes p(PICTURE_SIZE);
    // An arbitrary four-letter header without its terminating zero. The round-trip tests start
    // comparing at byte 4, so they ask nothing about what becomes of it.
    std::memcpy(p.data(), "TEST", 4);
    // Neighbours differ by 1 across and by 2 down, so a picture shifted by a pixel or a row does
    // not compare equal. This covers the whole screen and must come first: the well, the grooves
    // and the panel fields below are then painted over it with indices the rules accept.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            pixel(p, x, y) = uint8_t(x + 2 * y);
    // The 168 indices used here are 88 to 255, those after the last block shade. The empty well
    // may hold neither the outline nor a block shade, and the pattern laid down before would have
    // put both there.
    for (int y = WELL.y; y <= WELL.bottom(); y++)
        for (int x = WELL.x; x <= WELL.right(); x++)
            pixel(p, x, y) = uint8_t(BLOCK_SHADES_LAST + 1 + (x + y) % 168);
    // Marks and panel glyphs are drawn on a ground of one index, 20, so their whole cells must
    // hold it. The cases that spoil a slot or a glyph cell change a single pixel of these areas.
    for (int slot = 0; slot < MARK_SLOTS; slot++)
        for (const ScreenRect& groove : MARK_GROOVES)
            fill(p, groove.x, markY(slot), MARK_WIDTH, MARK_HEIGHT, GLYPH_GROUND_INDEX);
    for (const PanelField& field : PANEL_FIELDS)
        fill(p, field.x, field.y, PANEL_GLYPH_WIDTH * field.glyphs, PANEL_GLYPH_HEIGHT,
             GLYPH_GROUND_INDEX);
    // A filler for all 256 entries, kept below 64 by the remainders. The ramps and the fixed roles
    // overwrite their own entries afterwards. Run later, this loop would wipe them out and the
    // picture would break the colour rules.
    for (int i = 0; i < 256; i++)
        setColour(p, i, i % 64, (3 * i) % 64, (7 * i) % 64);
    for (int c = 0; c < 7; c++)
        setRamp(p, c, RAMP_HUES[c]);
    const int roles[][4] = {{OUTLINE_INDEX, 0, 0, 0},       {RED_EDGE_INDEX, 63, 8, 8},
                            {YELLOW_LINE_INDEX, 63, 56, 0}, {WHITE_EDGE_INDEX, 63, 63, 63},
                            {GLYPH_SHADOW_INDEX, 8, 8, 8},  {GLYPH_GROUND_INDEX, 0, 0, 0}};
    for (const auto& [i, r, g, b] : roles)
        setColour(p, i, r, g, b);
    return p;
}

// Each case spoils a fresh good picture, so no change carries over to the next. The cases that
// expect no problem mark the edges of the rules: extra bytes at the end, a single grey ramp,
// entries without a role, and pixels just outside a glyph cell or the well.
TEST(PictureCheck, EachBrokenRuleIsNamedOnItsOwnLine) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
        std::string says; // in the last line; empty: the change breaks no rule
        // The default of 1 also proves that a change breaks no second rule by accident. The case
        // with many DAC values sets 100 entries of three values to 64, making 300 problems: four
        // are listed and a fifth line sums up the other 296.
        size_t lines = 1;
    };
    const Case cases[] = {
        {"as made", [](Bytes&) {}, ""},
        {"short file", [](Bytes& p) { p.resize(PICTURE_SIZE - 1); }, "the file is 64771 bytes"},
        {"longer file", [](Bytes& p) { p.resize(PICTURE_SIZE + 100, 7); }, ""},
        {"DAC value", [](Bytes& p) { setColour(p, 200, 64, 0, 0); },
         "palette entry 200: red 64 is above 63"},
        {"many DAC values", [](Bytes& p) { std::fill(dac(p, 100), dac(p, 200), 64); },
         "palette values: 296 more problems", 5},
        {"flat ramp", [](Bytes& p) { std::memcpy(dac(p, 52), dac(p, 51), 3); },
         "block colour 2: shade 4 (entry 52"},
        {"near hues", [](Bytes& p) { setRamp(p, 6, ROSE); },
         "block colours 0 and 6: shade 5 hues 0 and 339 degrees, only 21 apart (need 25)"},
        {"two like greys", [](Bytes& p) { setRamp(p, 4, GREY), setRamp(p, 6, GREY); },
         "block colours 4 and 6: shade 5 near-grey"},
        {"one grey", [](Bytes& p) { setRamp(p, 6, GREY); }, ""},
        {"faint stroke", [](Bytes& p) { setColour(p, 72, 0, 0, 0); }, "glyph stroke entry 72"},
        {"faint question", [](Bytes& p) { setColour(p, 56, 0, 0, 0); }, "glyph stroke entry 56"},
        {"shadow", [](Bytes& p) { setColour(p, 17, 0, 0, 0); }, "glyph shadow entry 17"},
        {"light outline", [](Bytes& p) { setColour(p, 1, 40, 40, 40); }, "entry 1 (162, 162, 162)"},
        {"dark 15", [](Bytes& p) { setColour(p, 15, 40, 40, 40); }, "entry 15 (162, 162, 162)"},
        {"green 12", [](Bytes& p) { setColour(p, 12, 0, 63, 0); }, "entry 12 (0, 255, 0): not"},
        {"blue 14", [](Bytes& p) { setColour(p, 14, 0, 0, 63); }, "entry 14 (0, 0, 255): not"},
        {"free entries", [](Bytes& p) { setColour(p, 19, 1, 2, 3), setColour(p, 27, 0, 0, 0); },
         ""},
        {"right slot", [](Bytes& p) { pixel(p, 215, 185) = 7; },
         "bonus slot 19 (x 215, y 185): index 7, not 20"},
        {"left slot", [](Bytes& p) { pixel(p, 104, 39) = 7; },
         "bonus slot 3 (x 104, y 39): index 7, not 20"},
        {"initials", [](Bytes& p) { pixel(p, 17, 11) = 0; },
         "record initials glyph 0 at (x 17, y 11): pixel (x 17, y 11) index 0, not 20"},
        {"rows cleared", [](Bytes& p) { pixel(p, 89, 78) = 5; },
         "rows cleared glyph 2 at (x 81, y 65): pixel (x 89, y 78) index 5"},
        {"level", [](Bytes& p) { pixel(p, 80, 105) = 3; },
         "level glyph 0 at (x 72, y 92): pixel (x 80, y 105) index 3"},
        {"beside a glyph", [](Bytes& p) { pixel(p, 81, 92) = 3, pixel(p, 72, 106) = 3; }, ""},
        {"block in the well", [](Bytes& p) { pixel(p, 150, 100) = 40, pixel(p, 160, 120) = 87; },
         "empty well (x 150, y 100): index 40, the outline or a block shade (2 such pixels)"},
        {"outline in the corner", [](Bytes& p) { pixel(p, 209, 188) = 1; },
         "empty well (x 209, y 188): index 1"},
        {"outline around the well",
         [](Bytes& p) {
             // The well spans x 110 to 209 and y 9 to 188, so these four pixels lie one step
             // beyond its left, right, top and bottom sides. The outline colour is allowed there,
             // while the case before has it refused at the inner corner (209, 188).
             pixel(p, 109, 50) = pixel(p, 210, 50) = pixel(p, 150, 8) = pixel(p, 150, 189) = 1;
         },
         ""},
    };
    for (const Case& c : cases) {
        Bytes picture = goodPicture();
        c.spoil(picture);
        std::vector<std::string> problems = pictureProblems(picture);
        // Comparing with an empty list, rather than testing for emptiness, makes a failure print
        // the problems that were found.
        if (c.says.empty()) {
            EXPECT_EQ(problems, std::vector<std::string>()) << c.what;
            continue;
        }
        // This has to be an ASSERT: with no problems at all, the call of back() below would have
        // no element to return. It ends the whole test, so the cases after a wrong count are not
        // run.
        ASSERT_EQ(problems.size(), c.lines) << c.what << ": " << testing::PrintToString(problems);
        EXPECT_NE(problems.back().find(c.says), std::string::npos)
            << c.what << ": " << problems.back();
    }
}

// Through libpng's simplified API; colormap holds the RGB triples of a
// paletted file, which it writes at the smallest bit depth that holds them.
struct Png {
    // For a paletted image, pixels holds one index per pixel; otherwise it holds RGB triples and
    // colormap stays empty. In a result of readPng, paletted tells how the file was stored, while
    // pixels are indices in either case.
    uint32_t width = 0, height = 0;
    bool paletted = true;
    Bytes pixels, colormap;
};

Bytes pngBytes(const Png& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png.width, image.height = png.height;
    image.format = png.paletted ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGB;
    // Counts triples, so 48 bytes make 16 entries, which libpng stores with 4 bits an index. The
    // refusal test gets its 4-bit file this way. An RGB image has an empty colormap and gives 0.
    image.colormap_entries = uint32_t(png.colormap.size() / 3);
    const void* colormap = png.paletted ? png.colormap.data() : nullptr;
    // The macro gives an upper bound for the encoded size. The write call then puts the real
    // length into size, and the buffer is cut to it; without the cut, unused bytes would follow
    // the end of the PNG.
    Bytes bytes(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = bytes.size();
    EXPECT_TRUE(
        png_image_write_to_memory(&image, bytes.data(), &size, 0, png.pixels.data(), 0, colormap))
        << image.message;
    bytes.resize(size);
    return bytes;
}

Png readPng(const std::string& path) {
    Png png;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return png;
    }
    png.width = image.width, png.height = image.height;
    // Must be read before the next line, which replaces the format found in the file with the one
    // wanted for reading. Taken after it, the flag would be set for an RGB file too.
    png.paletted = image.format & PNG_FORMAT_FLAG_COLORMAP;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    png.pixels.resize(PNG_IMAGE_SIZE(image));
    png.colormap.resize(PNG_IMAGE_COLORMAP_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, png.pixels.data(), 0, png.colormap.data()))
        << path << ": " << image.message;
    return png;
}

// A paletted PNG of the given size, neighbouring pixels of different indices.
Png pattern(uint32_t width, uint32_t height) {
    Png png{width, height, true, {}, {}};
    // All 256 entries are filled so that the file needs 8 bits an index. A case built on this
    // pattern is then refused for its size, its damage or its spliced palette, and not for its bit
    // depth.
    for (int i = 0; i < 256; i++)
        png.colormap.insert(png.colormap.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            png.pixels.push_back(uint8_t(x * 3 + y * 5));
    return png;
}

// A file that cannot be opened yields an empty vector and no error, so callers check the size, or
// the tool's exit status, before they index into the result.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the next line starts the tool on it.
void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary) << std::string(bytes.begin(), bytes.end());
}

// libpng writes no palette of more than 256 entries, so one is spliced in.
Bytes withLongPalette(Bytes png) {
    const char* type = "PLTE";
    // A PNG chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The search finds
    // the type, and stepping back 4 reaches the start of the chunk. The removal below takes 12
    // bytes of framing plus 768 of data, so the file passed in must have exactly 256 entries.
    auto at = std::search(png.begin(), png.end(), type, type + 4) - 4;
    png.erase(at, at + 12 + 768);
    // The length is big-endian: 0x0303 = 3 * 256 + 3 = 771 bytes, or 257 entries of three.
    Bytes chunk = {0, 0, 3, 3, 'P', 'L', 'T', 'E'}; // 771 bytes, 257 entries
    chunk.resize(8 + 771, 9);
    // A PNG checksum covers the type and the data but not the length, hence the start at byte 4.
    // It has to be right, so that the tool complains about the number of entries and not about a
    // damaged file.
    uLong crc = crc32(0, chunk.data() + 4, 4 + 771);
    chunk.insert(chunk.end(),
                 {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    png.insert(at, chunk.begin(), chunk.end());
    return png;
}

class KpxTool : public testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place with the name it made. Each
        // test gets a directory of its own, which lets the tests count the files left in it.
        char name[] = "/tmp/kaplix-kpx-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        dir = name;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    struct Run {
        int status;
        std::string out, err;
    };
    // The arguments go through the shell unquoted, so a test may pass several words in one string,
    // but no path with a space. Output is caught in two files inside the test's directory. They
    // are deleted before returning, since several tests count what the tool itself left there.
    Run kpx(const std::string& args) {
        std::string command = std::string(KPX_TOOL) + " " + args + " >" + dir + "/stdout.txt 2>" +
                              dir + "/stderr.txt </dev/null";
        int status = std::system(command.c_str());
        Bytes out = readBytes(dir + "/stdout.txt"), err = readBytes(dir + "/stderr.txt");
        std::filesystem::remove(dir + "/stdout.txt");
        std::filesystem::remove(dir + "/stderr.txt");
        return {WEXITSTATUS(status), std::string(out.begin(), out.end()),
                std::string(err.begin(), err.end())};
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

TEST_F(KpxTool, ARoundTripThroughAPalettedPngKeepsPixelsAndPalette) {
    Bytes picture = goodPicture();
    writeBytes(path("a.kpx"), picture);
    ASSERT_EQ(kpx("to-png " + path("a.kpx") + " " + path("a.png")).status, 0);
    Png png = readPng(path("a.png"));
    EXPECT_EQ(std::pair(png.width, png.height), std::pair(320u, 200u));
    // 256 entries need 8 bits an index: the file is an 8-bit paletted PNG.
    EXPECT_TRUE(png.paletted);
    ASSERT_EQ(png.colormap.size(), 768u);
    EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), picture.begin() + 4));
    // Widens a 6-bit value to 8 bits by repeating its top bits at the bottom, so that the ends of
    // the range meet: 63 becomes 252 | 3 = 255, 32 becomes 128 | 2 = 130, and 0 stays 0.
    auto expand = [](int v) { return (v << 2) | (v >> 4); };
    for (int i = 0; i < 768; i++)
        EXPECT_EQ(png.colormap[i], expand(picture[PALETTE_START + i])) << "palette byte " << i;

    ASSERT_EQ(kpx("from-png " + path("a.png") + " " + path("b.kpx")).status, 0);
    Bytes back = readBytes(path("b.kpx"));
    ASSERT_EQ(back.size(), PICTURE_SIZE);
    EXPECT_TRUE(std::equal(back.begin() + 4, back.end(), picture.begin() + 4));
    // Just a.kpx, a.png and b.kpx may remain; a temporary file left by either conversion would
    // make it four.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 3) << "temporary files";
}

// A picture of the conventions whose palette stops at entry 100, and whose
// first free entries are colours of 8 bits that no DAC value expands to.
TEST_F(KpxTool, FromPngRoundsColoursAndLeavesMissingEntriesBlack) {
    constexpr int ENTRIES = 100, FREE = BLOCK_SHADES_LAST + 1;
    Bytes picture = goodPicture();
    Png png{W, H, true, {}, {}};
    for (int i = 0; i < ENTRIES; i++)
        for (int c = 0; c < 3; c++)
            png.colormap.push_back(uint8_t((dac(picture, i)[c] << 2) | (dac(picture, i)[c] >> 4)));
    std::memcpy(&png.colormap[3 * FREE], "\xff\x80\x03\x02\x82\xc8", 6);
    // The palette ends at entry 99, so a larger index would point past it. Such pixels move to
    // free entry 88 or 89 by their parity: 100 becomes 88 and 101 becomes 89. Both are allowed in
    // the empty well, so the picture still follows the conventions.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            png.pixels.push_back(pixel(picture, x, y) < ENTRIES ? pixel(picture, x, y)
                                                                : FREE + pixel(picture, x, y) % 2);
    writeBytes(path("in.png"), pngBytes(png));
    auto run = kpx("from-png " + path("in.png") + " " + path("out.kpx"));
    ASSERT_EQ(run.status, 0) << run.err;
    Bytes back = readBytes(path("out.kpx"));
    ASSERT_EQ(back.size(), PICTURE_SIZE);
    // The tool must round v * 63 / 255 to the nearest value. Dropping the low two bits would fail
    // twice: 3 gives 0.74, so 1 and not 0, and 200 gives 49.4, so 49 and not 50.
    EXPECT_EQ(Bytes(dac(back, FREE), dac(back, FREE + 2)), Bytes({63, 32, 1, 0, 32, 49}));
    EXPECT_EQ(Bytes(dac(back, ENTRIES), dac(back, 256)), Bytes(3 * (256 - ENTRIES), 0));
    // Entries 0 to 87 were widened to 8 bits above, and rounding brings each back to the exact DAC
    // value, so the colours with a role survive the trip.
    EXPECT_EQ(Bytes(dac(back, 0), dac(back, FREE)), Bytes(dac(picture, 0), dac(picture, FREE)));
    EXPECT_TRUE(std::equal(back.begin() + 4, back.begin() + PALETTE_START, png.pixels.begin()));
}

TEST_F(KpxTool, ScaleCorrectsTheAspectToFourByThree) {
    Bytes picture = goodPicture();
    writeBytes(path("a.kpx"), picture);
    ASSERT_EQ(kpx("to-png " + path("a.kpx") + " " + path("a.png") + " --scale 2").status, 0);
    Png png = readPng(path("a.png"));
    // Scale 2 doubles the width to 640, and the height follows from 4 to 3: 640 * 3 / 4 = 480, or
    // 2.4 lines for each row of the picture.
    ASSERT_EQ(std::pair(png.width, png.height), std::pair(640u, 480u));
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x += 7)
            ASSERT_EQ(png.pixels[640 * y + x], pixel(picture, x / 2, y * 200 / 480))
                << "x " << x << ", y " << y;
}

TEST_F(KpxTool, AShortPictureBecomesAPngWithAWarning) {
    Bytes picture = goodPicture();
    // Leaves the header and ten whole rows, 4 + 3200 = 3204 bytes, and no palette. Row 9 is thus
    // the last with pixels of its own, and row 10 must come out as index 0.
    picture.resize(4 + W * 10);
    writeBytes(path("short.kpx"), picture);
    auto run = kpx("to-png " + path("short.kpx") + " " + path("short.png"));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("short.kpx: warning: 3204 bytes"), std::string::npos) << run.err;
    Png png = readPng(path("short.png"));
    ASSERT_EQ(png.pixels.size(), size_t(W * H));
    EXPECT_EQ(png.pixels[W * 9 + 5], pixel(picture, 5, 9));
    EXPECT_EQ(png.pixels[W * 10 + 5], 0);
}

TEST_F(KpxTool, FromPngRefusesAnythingElseWithOneReasonAndNoOutput) {
    const Bytes whole = pngBytes(pattern(W, H)), text = {'t', 'e', 'x', 't', '\n'};
    const std::tuple<const char*, Bytes, std::string> cases[] = {
        {"24-bit", pngBytes({W, H, false, Bytes(3 * W * H), {}}), "not a paletted PNG (it is RGB)"},
        {"too wide", pngBytes(pattern(W + 1, H)), "321 x 200 pixels, not 320 x 200"},
        {"4-bit", pngBytes({W, H, true, Bytes(W * H), Bytes(48)}), "PNG of bit depth 4, not 8"},
        {"257 colours", withLongPalette(whole), "257 palette entries, more than 256"},
        {"cut in half", Bytes(whole.begin(), whole.begin() + whole.size() / 2),
         "a damaged PNG file: the file ends too early"},
        {"no end chunk", Bytes(whole.begin(), whole.end() - 12),
         "a damaged PNG file: the file ends too early"},
        {"text", text, "not a PNG file"},
        {"missing", {}, "cannot read it"},
    };
    for (const auto& [what, content, says] : cases) {
        std::string in = path("in.png"), out = path("out.kpx");
        // Empty content stands for a file that does not exist, which gives the "missing" case. It
        // works because each round deletes its input at the end.
        if (!content.empty())
            writeBytes(in, content);
        auto run = kpx("from-png " + in + " " + out);
        // --fit takes any kind of PNG, but no other size and no damage.
        auto fitted = kpx("from-png " + in + " " + out + " --fit");
        // Picks out by their messages the two cases that --fit accepts, the 24-bit and the 4-bit
        // file. A wrong size, 257 entries, damage, plain text and a missing file must fail with
        // status 1 in both modes.
        bool fits = says.find("not a paletted") == 0 || says.find("bit depth") != std::string::npos;
        EXPECT_EQ(fitted.status, fits ? 0 : 1) << what << ": " << fitted.err;
        if (!fits) {
            EXPECT_EQ(fitted.err.rfind("kaplix-kpx: " + in + ": ", 0), 0u) << what << fitted.err;
        }
        std::filesystem::remove(out);
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_EQ(run.err.rfind("kaplix-kpx: " + in + ": ", 0), 0u) << what << ": " << run.err;
        EXPECT_NE(run.err.find(says), std::string::npos) << what << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << run.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << what;
        // With the input gone the directory must be empty, so a stray temporary file shows up
        // here. Removing a file that is not there is no error, which the "missing" case relies on.
        std::filesystem::remove(in);
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << what << ": a file was left behind";
    }
}

// The game's own picture saved again by an editor that sorted its palette,
// and a photo: each refused with what is wrong and the way out.
TEST_F(KpxTool, FromPngRefusesAPictureThatBreaksTheConventions) {
    Bytes picture = goodPicture();
    Png sorted{W, H, true, {}, {}};
    // Colours and indices are both reversed, so the image looks the same as before while the
    // entries have lost their roles. Entry 1, the dark outline, now holds the colour of entry 254,
    // the light (62, 58, 50), and the message must name it.
    for (int i = 255; i >= 0; i--)
        for (int c = 0; c < 3; c++)
            sorted.colormap.push_back(
                uint8_t((dac(picture, i)[c] << 2) | (dac(picture, i)[c] >> 4)));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            sorted.pixels.push_back(uint8_t(255 - pixel(picture, x, y)));
    const std::tuple<const char*, Bytes, std::string> cases[] = {
        {"palette reversed", pngBytes(sorted), "not a picture of the game's conventions:\n  "},
        {"a photo", pngBytes({W, H, false, Bytes(3 * W * H, 90), {}}), "not a paletted PNG"},
    };
    for (const auto& [what, content, says] : cases) {
        writeBytes(path("in.png"), content);
        auto run = kpx("from-png " + path("in.png") + " " + path("out.kpx"));
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_NE(run.err.find(path("in.png") + ": " + says), std::string::npos) << what << run.err;
        EXPECT_NE(run.err.find("--fit"), std::string::npos) << what << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(path("out.kpx"))) << what;
    }
    // The loop ended with the photo in this file, so the reversed picture is written again. The
    // line break and two spaces expected below show that each problem stands on an indented line
    // of its own.
    writeBytes(path("in.png"), pngBytes(sorted));
    auto reversed = kpx("from-png " + path("in.png") + " " + path("out.kpx"));
    EXPECT_NE(reversed.err.find("\n  entry 1 ("), std::string::npos) << reversed.err;
}

// A photo-like image: gradients, a bright disc and noise, every pixel apart
// from its neighbours, as a camera would give.
Bytes photo() {
    Bytes rgb;
    uint32_t noise = 12345;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // A fixed seed and unsigned 32-bit wraparound give the same noise in every run. The
            // top five bits, 0 to 31, become a grain of -16 to 15, added alike to red, green and
            // blue.
            noise = noise * 1103515245 + 12345;
            int grain = int(noise >> 27) - 16;
            double sun = std::max(0.0, 1 - std::hypot(x - 250, y - 40) / 30);
            double r = 40 + 180.0 * y / H + 200 * sun, g = 60 + 120.0 * x / W + 150 * sun,
                   b = 200 - 150.0 * y / H + 40 * sun;
            // The clamp is needed: at the centre of the disc, (250, 40), red is 40 + 36 + 200 =
            // 276 before the grain, and a plain cast to a byte would turn that into a dark value.
            for (double c : {r, g, b})
                rgb.push_back(uint8_t(std::clamp(int(c) + grain, 0, 255)));
        }
    return rgb;
}

// The photo in one of libpng's formats, and what the screen should show of
// it: grey as grey, what is transparent over black.
struct PhotoFormat {
    const char* name;
    png_uint_32 format;
};

// Returns the encoded file first and then, as RGB triples, the colours expected on the screen.
// Both are built in the same pass over the photo, so they agree pixel by pixel.
std::pair<Bytes, Bytes> photoAs(png_uint_32 format) {
    const Bytes rgb = photo();
    Bytes pixels, shown, colormap;
    for (size_t i = 0; i < size_t(W) * H; i++) {
        const uint8_t* c = &rgb[3 * i];
        // The weights add up to 256, so the shift keeps the full range and white stays 255.
        uint8_t grey = uint8_t((c[0] * 77 + c[1] * 150 + c[2] * 29) >> 8);
        // The left half is opaque. In the right half the alpha grows with the row, from 0 at the
        // top to 255 at row 199, so one image tests clear, partly clear and solid pixels.
        uint8_t alpha = uint8_t(i % W < W / 2 ? 255 : 255 * (i / W) / (H - 1));
        // Rounds a component to the nearest of six levels, 0 to 5, which lie 51 apart: 128 gives
        // 767 / 255 = 3, shown as 153. The index 36 r + 6 g + b then runs to 215, in the order in
        // which the colormap below is filled.
        auto cube = [](uint8_t v) { return uint8_t((v * 5 + 127) / 255); };
        switch (format) {
        case PNG_FORMAT_RGB:
            pixels.insert(pixels.end(), c, c + 3);
            shown.insert(shown.end(), c, c + 3);
            break;
        case PNG_FORMAT_RGBA:
            pixels.insert(pixels.end(), {c[0], c[1], c[2], alpha});
            for (int k = 0; k < 3; k++)
                shown.push_back(uint8_t((c[k] * alpha + 127) / 255));
            break;
        case PNG_FORMAT_GRAY:
            pixels.push_back(grey);
            shown.insert(shown.end(), {grey, grey, grey});
            break;
        case PNG_FORMAT_GA:
            pixels.insert(pixels.end(), {grey, alpha});
            shown.insert(shown.end(), 3, uint8_t((grey * alpha + 127) / 255));
            break;
        default: // six levels a component, a palette of 216
            pixels.push_back(uint8_t(36 * cube(c[0]) + 6 * cube(c[1]) + cube(c[2])));
            for (int k = 0; k < 3; k++)
                shown.push_back(uint8_t(51 * cube(c[k])));
        }
    }
    for (int i = 0; i < 216; i++)
        colormap.insert(colormap.end(),
                        {uint8_t(51 * (i / 36)), uint8_t(51 * (i / 6 % 6)), uint8_t(51 * (i % 6))});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = W, image.height = H;
    image.format = format;
    image.colormap_entries = format == PNG_FORMAT_RGB_COLORMAP ? 216 : 0;
    Bytes bytes(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = bytes.size();
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0,
                                          image.colormap_entries ? colormap.data() : nullptr))
        << image.message;
    bytes.resize(size);
    return {bytes, shown};
}

// A fitted picture follows the conventions, keeps every pixel of the frames,
// the panel and the well exactly as the built-in pictures have them, and
// shows the image in the free entries around them.
TEST_F(KpxTool, FitMakesAPictureOfTheConventionsOfAnyPng) {
    const Bytes builtIn = readBytes(std::string(KAPLIX_PICTURES_DIR) + "/KBACK0.KPX");
    ASSERT_EQ(builtIn.size(), PICTURE_SIZE);
    constexpr int FREE = BLOCK_SHADES_LAST + 1;
    constexpr double MEAN_LEEWAY = 10; // of 255, for dithering and the frames' shadows
    const PhotoFormat formats[] = {{"RGB", PNG_FORMAT_RGB},
                                   {"RGBA", PNG_FORMAT_RGBA},
                                   {"grey", PNG_FORMAT_GRAY},
                                   {"grey and alpha", PNG_FORMAT_GA},
                                   {"paletted", PNG_FORMAT_RGB_COLORMAP}};
    for (const PhotoFormat& f : formats) {
        auto [png, shown] = photoAs(f.format);
        writeBytes(path("photo.png"), png);
        // The paletted photo is refused here as well: its 216 colours do not give the entries the
        // roles the game expects.
        auto plain = kpx("from-png " + path("photo.png") + " " + path("photo.kpx"));
        EXPECT_EQ(plain.status, 1) << f.name << ": only --fit takes a photo";
        auto run = kpx("from-png " + path("photo.png") + " " + path("photo.kpx") + " --fit");
        ASSERT_EQ(run.status, 0) << f.name << ": " << run.err;
        Bytes fitted = readBytes(path("photo.kpx"));
        ASSERT_EQ(fitted.size(), PICTURE_SIZE) << f.name;
        EXPECT_EQ(pictureProblems(fitted), std::vector<std::string>()) << f.name;
        EXPECT_EQ(kpx("check " + path("photo.kpx")).status, 0) << f.name;

        double sums[2][3] = {};
        int frames = 0, backdrop = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                int frame = builtIn[4 + screenAt(x, y)], index = fitted[4 + screenAt(x, y)];
                // An index below the first free entry marks a pixel of the built-in picture that
                // fitting must leave alone. Changed ones are counted and reported once after the
                // loops, not pixel by pixel.
                if (frame < FREE) {
                    frames += index != frame;
                    continue;
                }
                backdrop++;
                EXPECT_GE(index, FREE) << f.name << " at " << x << ", " << y;
                for (int c = 0; c < 3; c++) {
                    sums[0][c] += ((dac(fitted, index)[c] << 2) | (dac(fitted, index)[c] >> 4));
                    sums[1][c] += shown[3 * (W * y + x) + c];
                }
            }
        EXPECT_EQ(frames, 0) << f.name << ": pixels of the frames changed";
        // Dithering moves single pixels away from their true colour, so the averages over the
        // backdrop are compared instead, in 8-bit values and for each component.
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(sums[0][c] / backdrop, sums[1][c] / backdrop, MEAN_LEEWAY)
                << f.name << ", component " << c;
    }
}

// The fitted picture, as the picture of level 0, is what the game shows
// around the well once a game has started.
TEST_F(KpxTool, AFittedPhotoIsTheGamesBackground) {
    writeBytes(path("photo.png"), photoAs(PNG_FORMAT_RGB).first);
    std::filesystem::create_directory(path("data"));
    std::filesystem::create_directory(path("home"));
    ASSERT_EQ(
        kpx("from-png " + path("photo.png") + " " + path("data/KBACK0.KPX") + " --fit").status, 0);
    writeBytes(path("keys.txt"), {'4', '0', '0', ' ', 'e', 'n', 't', 'e', 'r', '\n'});
    std::string command = std::string(KAPLIX_BINARY) + " --headless --keys " + path("keys.txt") +
                          " --end-ms 4000 --dir " + path("home") + " --data-dir " + path("data") +
                          " --dump-screen " + path("screen.kpx") + " 2>" + path("errors.txt");
    ASSERT_EQ(std::system(command.c_str()), 0) << std::string(KAPLIX_BINARY);
    Bytes fitted = readBytes(path("data/KBACK0.KPX")), screen = readBytes(path("screen.kpx"));
    ASSERT_EQ(screen.size(), PICTURE_SIZE);
    // The screen dump is laid out like a picture file, so the two palettes can be compared at the
    // same offset. By 4000 ms the game started at 400 ms has to be fully faded in, or the shown
    // palette would be darker.
    EXPECT_TRUE(
        std::equal(screen.begin() + PALETTE_START, screen.end(), fitted.begin() + PALETTE_START))
        << "the palette shown is the picture's";
    const Bytes builtIn = readBytes(std::string(KAPLIX_PICTURES_DIR) + "/KBACK0.KPX");
    // Counts differences where the built-in picture uses free entries. The remaining pixels are
    // left out.
    int differ = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (builtIn[4 + screenAt(x, y)] > BLOCK_SHADES_LAST)
                differ += screen[4 + screenAt(x, y)] != fitted[4 + screenAt(x, y)];
    EXPECT_EQ(differ, 0) << "the photo shows wherever the frames leave room";
}

TEST_F(KpxTool, AnOutputThatCannotBeWrittenLeavesNothingBehind) {
    writeBytes(path("a.kpx"), goodPicture());
    // A directory in place of the output file makes the write fail. Together with a.kpx it
    // accounts for the two entries expected at the end.
    std::filesystem::create_directory(path("taken"));
    auto run = kpx("to-png " + path("a.kpx") + " " + path("taken"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(path("taken") + ": cannot write it"), std::string::npos) << run.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "temporary files";
}

TEST_F(KpxTool, CheckSaysWhetherAPictureFollowsTheConventions) {
    Bytes picture = goodPicture();
    writeBytes(path("good.kpx"), picture);
    auto good = kpx("check " + path("good.kpx"));
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out, path("good.kpx") + ": follows the conventions\n");
    // Two rules are broken at once, to show that the report goes on after the first problem and
    // repeats the file name before the second. Colours come before the well in the output.
    setColour(picture, 15, 0, 0, 0);
    pixel(picture, 150, 100) = 33;
    writeBytes(path("bad.kpx"), picture);
    auto bad = kpx("check " + path("bad.kpx"));
    EXPECT_EQ(bad.status, 1);
    std::string prefix = path("bad.kpx") + ": ";
    EXPECT_EQ(bad.out.rfind(prefix + "entry 15 (0, 0, 0): luminance 0, not light", 0), 0u)
        << bad.out;
    EXPECT_NE(bad.out.find("\n" + prefix + "empty well (x 150, y 100): index 33"),
              std::string::npos);
    EXPECT_EQ(kpx("check " + dir).err, "kaplix-kpx: " + dir + ": cannot read it: Is a directory\n");
}

TEST_F(KpxTool, ABadCommandLineShowsTheUsageAndExitsWithTwo) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "no command"},
        {"show a.kpx", "unknown command 'show'"},
        {"to-png a.kpx", "to-png takes 2 file names"},
        {"check a.kpx b.kpx", "check takes 1 file name"},
        {"to-png a.kpx a.png --scale 0", "--scale needs a whole number from 1 to 10, not '0'"},
        {"to-png a.kpx a.png --scale 11", "not '11'"},
        {"to-png a.kpx a.png --scale 2x", "not '2x'"},
        {"to-png a.kpx a.png --scale", "--scale needs a value"},
        {"from-png a.png a.kpx --scale 2", "unknown option '--scale' for from-png"},
        {"to-png a.kpx a.png --fit", "unknown option '--fit' for to-png"},
    };
    // Status 2 sets a wrong command line apart from status 1, which the other tests expect for a
    // file that is refused or cannot be written. The files named here are not created, so the
    // complaint has to be about the arguments.
    for (const auto& [args, says] : cases) {
        auto run = kpx(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.err.find(says), std::string::npos) << args << ": " << run.err;
        EXPECT_NE(run.err.find("usage: kaplix-kpx"), std::string::npos) << args;
    }
    // Help that was asked for is no error: it goes to standard output with status 0, while the
    // cases above look for the usage on standard error.
    auto help = kpx("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: kaplix-kpx to-png", 0), 0u) << help.out;
}

} // namespace
