// The parts every picture shares. The palette entries the game draws with
// are the same in all of them, except for the theme's tint of the metal, the
// well and the panel ground. The frames, the score panel and the empty well
// stand in the same places with the same entries. Light falls from the upper
// left: raised edges are light there and dark at the lower right, sunken
// ones the other way round.

#include "art/pictures/screen.h"

#include "art/artwork.h"
#include "machine/text_font.h"

#include <cmath>

namespace {

constexpr int BLOCK_BASE = BLOCK_SHADES_BASE;
// The shades up to this one darken the block's colour; the ones above it
// mix in white, so the ramp rises in luminance all the way.
constexpr int FULL_SHADE = 4;
constexpr double DARKEST_SCALE = 0.6;
constexpr double WHITE_PER_SHADE = 0.1;
// Aqua, red, orange, purple, gold, blue and green, hues far apart. The blue
// and the purple are also the strokes of the digits and letters, drawn on the
// light ground that the dark lettering of the record panels needs too: even
// their lightest stroke shades stay well below that ground.
constexpr uint32_t BLOCK_HUES[BLOCK_COLOURS] = {0x18c0e0, 0xe82840, 0xf07418, 0xa040d8,
                                                0xf8e028, 0x3060f0, 0x38c840};

constexpr double METAL_DARKEST = 0.08;
constexpr double METAL_STEP = 0.075;
constexpr double METAL_TINT = 0.45;

void setEntry(Picture& picture, int index, Colour c) {
    const double COMPONENTS[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; i++)
        picture.palette[index][i] = static_cast<uint8_t>(std::lround(clamp01(COMPONENTS[i]) * 63));
}

Colour grey(double level) {
    return {level, level, level};
}

struct Box {
    int left, top, right, bottom;
};

constexpr Box WELL = {110, 9, 209, 188};
constexpr Box WELL_FRAME = {100, 2, 219, 197};
constexpr Box PANEL = {8, 2, 100, 113};
constexpr Box PANEL_GROUND = {13, 7, 98, 108};
// The slots of the bonus marks, as grooves down the walls.
constexpr Box SLOTS[2] = {{104, 9, 105, 188}, {214, 9, 215, 188}};
constexpr int CELL_WIDTH = 10;
constexpr int CELL_HEIGHT = 9;

constexpr uint8_t METAL_DARK = METAL_BASE + 2;
constexpr uint8_t METAL_FACE = METAL_BASE + 5;
constexpr uint8_t METAL_LIGHT = METAL_BASE + 8;
constexpr uint8_t METAL_SUNKEN_DARK = METAL_BASE + 1;
constexpr uint8_t METAL_SUNKEN_LIGHT = METAL_BASE + 9;

struct Glyphs {
    int x, y, count;
};
// Where the game draws the panel's 9 x 14 glyphs.
constexpr Glyphs GLYPH_ROWS[] = {{17, 11, 3}, {54, 11, 5}, {54, 38, 5}, {63, 65, 3}, {72, 92, 1}};
constexpr int GLYPH_WIDTH = 9;
constexpr int GLYPH_HEIGHT = 14;

struct Caption {
    int x, y;
    const char* text;
};
// Each beside or under the glyphs it names, level with their middle row.
constexpr Caption CAPTIONS[] = {
    {17, 28, "HIGH SCORE"}, {17, 41, "SCORE"}, {17, 68, "LINES"}, {17, 95, "LEVEL"}};
// The capitals stand in columns 1 to 5 of their 8 x 8 cells.
constexpr int LETTER_ADVANCE = 6;
constexpr int LETTER_FIRST_COLUMN = 1;

constexpr int SHADOW_OFFSET = 4;
constexpr double SHADOW_DEPTH = 0.55;

void fill(Structure& s, Box b, int16_t index) {
    for (int y = b.top; y <= b.bottom; y++)
        for (int x = b.left; x <= b.right; x++)
            s[y][x] = index;
}

// One pixel round the box: the top and left in one index, the bottom and
// right in the other, meeting in the corner grey.
void ring(Structure& s, Box b, int16_t topLeft, int16_t bottomRight) {
    for (int x = b.left; x <= b.right; x++) {
        s[b.top][x] = topLeft;
        s[b.bottom][x] = bottomRight;
    }
    for (int y = b.top; y <= b.bottom; y++) {
        s[y][b.left] = topLeft;
        s[y][b.right] = bottomRight;
    }
    s[b.top][b.right] = FRAME_CORNER_INDEX;
    s[b.bottom][b.left] = FRAME_CORNER_INDEX;
}

Box inset(Box b, int by) {
    return {b.left + by, b.top + by, b.right - by, b.bottom - by};
}
Box outset(Box b, int by) {
    return inset(b, -by);
}

// A raised plate with a sunken opening.
void plate(Structure& s, Box outer, Box opening) {
    fill(s, outer, METAL_FACE);
    ring(s, outer, OUTLINE_INDEX, OUTLINE_INDEX);
    ring(s, inset(outer, 1), METAL_LIGHT, METAL_DARK);
    ring(s, outset(opening, 1), METAL_SUNKEN_DARK, METAL_SUNKEN_LIGHT);
}

void rivet(Structure& s, int x, int y) {
    s[y][x] = LIGHT_INSERT_INDEX;
    s[y][x + 1] = DARK_INSERT_INDEX;
    s[y + 1][x] = DARK_INSERT_INDEX;
    s[y + 1][x + 1] = GLYPH_SHADOW_INDEX;
}

// A faint dot at the corner of every cell helps the eye down a column. The
// glow rising from the floor is dithered over levels so close that the
// ground still reads as one quiet dark.
void drawWell(Structure& s) {
    constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    int height = WELL.bottom - WELL.top;
    for (int y = WELL.top; y <= WELL.bottom; y++)
        for (int x = WELL.left; x <= WELL.right; x++) {
            double depth = static_cast<double>(y - WELL.top) / height;
            double level = (WELL_LEVELS - 1) * depth * depth + BAYER[y % 4][x % 4] / 16.0;
            s[y][x] = WELL_ENTRIES[static_cast<int>(level) < WELL_LEVELS ? static_cast<int>(level)
                                                                         : WELL_LEVELS - 1];
            if ((x - WELL.left) % CELL_WIDTH == 0 && (y - WELL.top) % CELL_HEIGHT == 0)
                s[y][x] = WELL_DOT;
        }
}

void drawCaption(Structure& s, const Caption& caption) {
    for (int i = 0; caption.text[i] != 0; i++) {
        const uint8_t* rows = textGlyph(static_cast<unsigned char>(caption.text[i]));
        int left = caption.x + LETTER_ADVANCE * i - LETTER_FIRST_COLUMN;
        for (int row = 0; row < TEXT_GLYPH_HEIGHT; row++)
            for (int column = 0; column < TEXT_GLYPH_WIDTH; column++)
                if (rows[row] & (0x80 >> column)) {
                    int x = left + column, y = caption.y + row;
                    s[y][x] = CAPTION;
                    if (s[y + 1][x + 1] == GLYPH_GROUND_INDEX)
                        s[y + 1][x + 1] = GLYPH_SHADOW_INDEX;
                }
    }
}

void drawPanel(Structure& s) {
    plate(s, PANEL, PANEL_GROUND);
    fill(s, PANEL_GROUND, GLYPH_GROUND_INDEX);
    for (const Glyphs& g : GLYPH_ROWS)
        ring(s, {g.x - 1, g.y - 1, g.x + GLYPH_WIDTH * g.count, g.y + GLYPH_HEIGHT},
             GLYPH_SHADOW_INDEX, WINDOW_LIGHT);
    ring(s, outset(PANEL_GROUND, 1), METAL_SUNKEN_DARK, METAL_SUNKEN_LIGHT);
    for (const Caption& caption : CAPTIONS)
        drawCaption(s, caption);
}

void drawWellFrame(Structure& s) {
    plate(s, WELL_FRAME, WELL);
    for (const Box& slot : SLOTS) {
        ring(s, outset(slot, 1), METAL_SUNKEN_DARK, METAL_SUNKEN_LIGHT);
        fill(s, slot, GLYPH_GROUND_INDEX);
        rivet(s, slot.left, WELL_FRAME.top + 3);
        rivet(s, slot.left, WELL_FRAME.bottom - 5);
    }
    drawWell(s);
}

} // namespace

void setFixedPalette(Picture& picture, const ThemeColours& colours) {
    setEntry(picture, 0, grey(0));
    setEntry(picture, OUTLINE_INDEX, rgb(0x08080c));
    setEntry(picture, RED_EDGE_INDEX, rgb(0xd83028));
    setEntry(picture, YELLOW_LINE_INDEX, rgb(0xf4d040));
    setEntry(picture, WHITE_EDGE_INDEX, grey(1));
    setEntry(picture, FRAME_CORNER_INDEX, rgb(0x808088));
    setEntry(picture, INNER_LINE_INDEX, rgb(0xbcc0c8));
    setEntry(picture, DARK_INSERT_INDEX, rgb(0x5c5c66));
    setEntry(picture, LIGHT_INSERT_INDEX, rgb(0x9c9ca4));

    Colour tint = rgb(colours.metal);
    tint = tint * (1 / luminance(tint));
    for (int k = 0; k < METAL_SHADES; k++) {
        double level = METAL_DARKEST + METAL_STEP * k;
        setEntry(picture, METAL_BASE + k, mix(grey(level), tint * level, METAL_TINT));
    }

    Colour ground = rgb(colours.ground);
    setEntry(picture, GLYPH_GROUND_INDEX, ground);
    // A light shadow: the lettering on the ground is dark.
    setEntry(picture, GLYPH_SHADOW_INDEX, ground * 0.72);
    setEntry(picture, WINDOW_LIGHT, mix(ground, tint * 0.5, 0.35));
    setEntry(picture, CAPTION, rgb(colours.caption));

    Colour well = rgb(colours.well);
    for (int i = 0; i < WELL_LEVELS; i++)
        setEntry(picture, WELL_ENTRIES[i], well * (0.7 + 0.6 * i / (WELL_LEVELS - 1)));
    setEntry(picture, WELL_DOT, mix(well * 1.6, tint * 0.25, 0.3));

    for (int c = 0; c < BLOCK_COLOURS; c++) {
        Colour hue = rgb(BLOCK_HUES[c]);
        for (int k = 0; k < BLOCK_SHADES; k++) {
            Colour shade = k <= FULL_SHADE
                               ? hue * (DARKEST_SCALE + (1 - DARKEST_SCALE) * k / FULL_SHADE)
                               : mix(hue, grey(1), WHITE_PER_SHADE * (k - FULL_SHADE));
            setEntry(picture, BLOCK_BASE + BLOCK_SHADES * c + k, shade);
        }
    }
}

void drawStructure(Structure& structure) {
    for (auto& row : structure)
        for (int16_t& index : row)
            index = BACKDROP;
    drawPanel(structure);
    drawWellFrame(structure);
}

void castShadows(Canvas& canvas, const Structure& structure) {
    for (int y = 0; y < PICTURE_HEIGHT; y++)
        for (int x = 0; x < PICTURE_WIDTH; x++) {
            if (structure[y][x] != BACKDROP)
                continue;
            int covered = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    int sx = x - SHADOW_OFFSET + dx, sy = y - SHADOW_OFFSET + dy;
                    covered += canvas.inside(sx, sy) && structure[sy][sx] != BACKDROP;
                }
            canvas.pixels[y][x] = canvas.pixels[y][x] * (1 - SHADOW_DEPTH * covered / 9);
        }
}
