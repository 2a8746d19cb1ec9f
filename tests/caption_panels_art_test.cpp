// The game-over caption and the record panels: their palette indices, their
// frames, the initials box that the glyphs are drawn into, and what each part
// of them may hold.

#include "art/box.h"
#include "state/artwork.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

constexpr uint8_t INK = OUTLINE_INDEX, RED = RED_EDGE_INDEX, YELLOW = YELLOW_LINE_INDEX,
                  WHITE = WHITE_EDGE_INDEX, SHADOW = GLYPH_SHADOW_INDEX,
                  CORNER = FRAME_CORNER_INDEX, GROUND = GLYPH_GROUND_INDEX,
                  INNER = INNER_LINE_INDEX, DARK_GREY = DARK_INSERT_INDEX,
                  LIGHT_GREY = LIGHT_INSERT_INDEX;
constexpr int INITIALS_TOP = NEW_RECORD_PANEL_HEIGHT;
// Where the game types the initials, in the panels' own coordinates.
constexpr Box TYPED_INITIALS = {
    INITIALS_ENTRY_FIELD.x - RECORD_PANELS.x, INITIALS_ENTRY_FIELD.y - RECORD_PANELS.y,
    INITIALS_ENTRY_FIELD.x - RECORD_PANELS.x + (GLYPH_WIDTH * INITIALS_ENTRY_FIELD.glyphs - 1),
    INITIALS_ENTRY_FIELD.y - RECORD_PANELS.y + GLYPH_HEIGHT - 1};

struct Picture {
    const char* name;
    const uint8_t* pixels;
    int width, height;
    uint8_t at(int x, int y) const { return pixels[width * y + x]; }
};

const Picture CAPTION_ART{"caption", GameOverCaption, CAPTION_WIDTH, CAPTION_HEIGHT};
const Picture PANELS{"panels", RecordPanels, RECORD_PANEL_WIDTH, RECORD_PANELS_HEIGHT};

std::set<uint8_t> with(std::set<uint8_t> indices, int first, int last) {
    for (int i = first; i <= last; i++)
        indices.insert(static_cast<uint8_t>(i));
    return indices;
}

std::string where(const char* name, int x, int y) {
    return std::string(name) + " at " + std::to_string(x) + "," + std::to_string(y);
}

} // namespace

TEST(CaptionPanelsArt, UseOnlyTheirPaletteIndices) {
    struct Case {
        const Picture& picture;
        std::set<uint8_t> allowed;
    };
    const Case CASES[] = {
        {CAPTION_ART, {INK, RED, WHITE, SHADOW, CORNER, GROUND, INNER}},
        {PANELS,
         with({INK, RED, YELLOW, WHITE, SHADOW, CORNER, GROUND, INNER, DARK_GREY, LIGHT_GREY},
              blockShade(0, 0), blockShade(0, BLOCK_SHADES - 1))},
    };
    for (const Case& c : CASES)
        for (int y = 0; y < c.picture.height; y++)
            for (int x = 0; x < c.picture.width; x++)
                ASSERT_TRUE(c.allowed.count(c.picture.at(x, y)))
                    << where(c.picture.name, x, y) << ": " << int(c.picture.at(x, y));
}

// Each ring is one pixel wide: one index along its top and left side, another
// along its right and bottom side, and the corner pixel where they meet.
TEST(CaptionPanelsArt, FramesAreBevelledRings) {
    struct Case {
        const char* name;
        const Picture& picture;
        Box ring;
        uint8_t upperLeft, lowerRight;
    };
    const Case CASES[] = {
        {"caption outer edge", CAPTION_ART, {0, 0, 99, 47}, WHITE, RED},
        {"caption inner line", CAPTION_ART, {1, 1, 98, 46}, INNER, SHADOW},
        {"new-record outer edge", PANELS, {0, 0, 145, 19}, WHITE, RED},
        {"new-record inner line", PANELS, {1, 1, 144, 18}, INNER, SHADOW},
        {"initials outer edge", PANELS, {0, INITIALS_TOP, 145, INITIALS_TOP + 35}, WHITE, RED},
        // Dark above and light below: the initials box is sunken.
        {"initials box outside",
         PANELS,
         {9, INITIALS_TOP + 8, 51, INITIALS_TOP + 27},
         DARK_GREY,
         WHITE},
        {"initials box inside",
         PANELS,
         {10, INITIALS_TOP + 9, 50, INITIALS_TOP + 26},
         SHADOW,
         INNER},
    };
    for (const Case& c : CASES) {
        const Box& r = c.ring;
        for (int y = r.top; y <= r.bottom; y++)
            for (int x = r.left; x <= r.right; x++) {
                bool upperLeft = y == r.top || x == r.left;
                bool lowerRight = y == r.bottom || x == r.right;
                if (!upperLeft && !lowerRight)
                    continue;
                bool meeting = (x == r.right && y == r.top) || (x == r.left && y == r.bottom);
                uint8_t expected = meeting ? CORNER : upperLeft ? c.upperLeft : c.lowerRight;
                ASSERT_EQ(c.picture.at(x, y), expected) << where(c.name, x, y);
            }
    }
}

// Every part of the pictures holds only what belongs there, and the parts
// that carry something are not blank; shadow lies right of and below a
// stroke.
TEST(CaptionPanelsArt, PartsHoldTheirOwnIndices) {
    struct Case {
        const char* name;
        const Picture& picture;
        Box box;
        std::set<uint8_t> allowed, required;
    };
    const std::set<uint8_t> LETTERING{INK, SHADOW, GROUND};
    const uint8_t FIRST_SHADE = blockShade(0, 0), LAST_SHADE = blockShade(0, BLOCK_SHADES - 1);
    const std::set<uint8_t> ORNAMENT = with({INK}, FIRST_SHADE, LAST_SHADE);
    const Case CASES[] = {
        {"word Game", CAPTION_ART, {2, 2, 97, 23}, LETTERING, {INK, SHADOW}},
        {"word Over", CAPTION_ART, {2, 24, 97, 45}, LETTERING, {INK, SHADOW}},
        // Each word stays in its own half, which the game-over sequence
        // moves on its own.
        {"between the words", CAPTION_ART, {2, 23, 97, 24}, {GROUND}, {GROUND}},
        {"left ornament", PANELS, {4, 5, 23, 13}, ORNAMENT, {INK, FIRST_SHADE, LAST_SHADE}},
        {"right ornament", PANELS, {122, 5, 141, 13}, ORNAMENT, {INK, FIRST_SHADE, LAST_SHADE}},
        {"headline", PANELS, {26, 2, 118, 17}, LETTERING, {INK, SHADOW}},
        {"left of headline", PANELS, {24, 2, 25, 17}, {GROUND}, {GROUND}},
        {"right of headline", PANELS, {119, 2, 121, 17}, {GROUND}, {GROUND}},
        {"typed initials", PANELS, TYPED_INITIALS, {GROUND}, {GROUND}},
        {"initials ground",
         PANELS,
         {11, INITIALS_TOP + 10, 49, INITIALS_TOP + 25},
         {GROUND},
         {GROUND}},
        {"question",
         PANELS,
         {57, INITIALS_TOP + 10, 134, INITIALS_TOP + 25},
         LETTERING,
         {INK, SHADOW}},
    };
    for (const Case& c : CASES) {
        std::set<uint8_t> seen;
        for (int y = c.box.top; y <= c.box.bottom; y++)
            for (int x = c.box.left; x <= c.box.right; x++) {
                uint8_t index = c.picture.at(x, y);
                seen.insert(index);
                ASSERT_TRUE(c.allowed.count(index)) << where(c.name, x, y) << ": " << int(index);
                if (index == SHADOW) {
                    ASSERT_EQ(c.picture.at(x - 1, y - 1), INK) << where(c.name, x, y);
                }
            }
        for (uint8_t index : c.required)
            EXPECT_TRUE(seen.count(index)) << c.name << " lacks " << int(index);
    }
}

// The words are centred: as much ground to the left of each as to its right.
TEST(CaptionPanelsArt, CaptionWordsAreCentred) {
    const Box WORDS[] = {{2, 2, 97, 23}, {2, 24, 97, 45}};
    for (const Box& word : WORDS) {
        int first = word.right, last = word.left, top = word.bottom, bottom = word.top;
        for (int y = word.top; y <= word.bottom; y++)
            for (int x = word.left; x <= word.right; x++)
                if (CAPTION_ART.at(x, y) != GROUND) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        SCOPED_TRACE("word at row " + std::to_string(word.top));
        EXPECT_LE(std::abs((first - word.left) - (word.right - last)), 1);
        EXPECT_LE(std::abs((top - word.top) - (word.bottom - bottom)), 1);
        EXPECT_GE(last - first, 50) << "large letters";
        EXPECT_GE(bottom - top, 16) << "large letters";
    }
}
