// The parts every picture shares. The palette entries the game draws with
// are the same in all of them, except for the theme's tint of the metal, the
// well and the panel ground. The frames, the score panel and the empty well
// stand in the same places with the same entries. Light falls from the upper
// left: raised edges are light there and dark at the lower right, sunken
// ones the other way round.

#include "art/pictures/screen.h"

#include "art/box.h"
#include "art/dither.h"
#include "machine/text_font.h"
#include "state/artwork.h"

#include <cmath>

namespace {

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
        picture.palette[index][i] =
            static_cast<uint8_t>(std::lround(clamp01(COMPONENTS[i]) * DAC_MAX));
}

Colour grey(double level) {
    return {level, level, level};
}

constexpr Box WELL_BOX = boxOf(WELL);
constexpr Box WELL_FRAME_BOX = boxOf(WELL_FRAME);
constexpr Box PANEL_BOX = boxOf(PANEL_FRAME);
constexpr Box PANEL_GROUND_BOX = boxOf(PANEL_GROUND);

constexpr uint8_t METAL_DARK = METAL_BASE + 2;
constexpr uint8_t METAL_FACE = METAL_BASE + 5;
constexpr uint8_t METAL_LIGHT = METAL_BASE + 8;
constexpr uint8_t METAL_SUNKEN_DARK = METAL_BASE + 1;
constexpr uint8_t METAL_SUNKEN_LIGHT = METAL_BASE + 9;

struct PanelCaption {
    int y;
    const char* text;
};
// In the first column of the fields, level with the middle row of the
// glyphs each names: beside them, or for the record's fields, whose row is
// full, one glyph row below.
constexpr int PANEL_CAPTION_X = RECORD_INITIALS_FIELD.x;
constexpr int besideField(PanelField field) {
    return field.y + (PANEL_GLYPH_HEIGHT - TEXT_GLYPH_HEIGHT) / 2;
}
constexpr PanelCaption PANEL_CAPTIONS[] = {
    {besideField(RECORD_SCORE_FIELD) + PANEL_GLYPH_HEIGHT, "HIGH SCORE"},
    {besideField(SCORE_FIELD), "SCORE"},
    {besideField(ROWS_CLEARED_FIELD), "LINES"},
    {besideField(LEVEL_FIELD), "LEVEL"}};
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
    int height = WELL_BOX.bottom - WELL_BOX.top;
    for (int y = WELL_BOX.top; y <= WELL_BOX.bottom; y++)
        for (int x = WELL_BOX.left; x <= WELL_BOX.right; x++) {
            double depth = static_cast<double>(y - WELL_BOX.top) / height;
            double level = (WELL_LEVELS - 1) * depth * depth +
                           static_cast<double>(ditherRank(x, y)) / DITHER_RANKS;
            s[y][x] = WELL_ENTRIES[static_cast<int>(level) < WELL_LEVELS ? static_cast<int>(level)
                                                                         : WELL_LEVELS - 1];
            if ((x - WELL_BOX.left) % CELL_WIDTH == 0 && (y - WELL_BOX.top) % CELL_HEIGHT == 0)
                s[y][x] = WELL_DOT;
        }
}

void drawCaption(Structure& s, const PanelCaption& caption) {
    for (int i = 0; caption.text[i] != 0; i++) {
        const uint8_t* rows = textGlyph(static_cast<unsigned char>(caption.text[i]));
        int left = PANEL_CAPTION_X + LETTER_ADVANCE * i - LETTER_FIRST_COLUMN;
        for (int row = 0; row < TEXT_GLYPH_HEIGHT; row++)
            for (int column = 0; column < TEXT_GLYPH_WIDTH; column++)
                if (rows[row] & (0x80 >> column)) {
                    int x = left + column, y = caption.y + row;
                    s[y][x] = CAPTION_INDEX;
                    if (s[y + 1][x + 1] == GLYPH_GROUND_INDEX)
                        s[y + 1][x + 1] = GLYPH_SHADOW_INDEX;
                }
    }
}

void drawPanel(Structure& s) {
    plate(s, PANEL_BOX, PANEL_GROUND_BOX);
    fill(s, PANEL_GROUND_BOX, GLYPH_GROUND_INDEX);
    for (const PanelField& field : PANEL_FIELDS) {
        Box glyphs = {field.x, field.y, field.x + PANEL_GLYPH_WIDTH * field.glyphs - 1,
                      field.y + PANEL_GLYPH_HEIGHT - 1};
        ring(s, outset(glyphs, 1), GLYPH_SHADOW_INDEX, WINDOW_LIGHT);
    }
    ring(s, outset(PANEL_GROUND_BOX, 1), METAL_SUNKEN_DARK, METAL_SUNKEN_LIGHT);
    for (const PanelCaption& caption : PANEL_CAPTIONS)
        drawCaption(s, caption);
}

void drawWellFrame(Structure& s) {
    plate(s, WELL_FRAME_BOX, WELL_BOX);
    for (const ScreenRect& groove : MARK_GROOVES) {
        Box slot = boxOf(groove);
        ring(s, outset(slot, 1), METAL_SUNKEN_DARK, METAL_SUNKEN_LIGHT);
        fill(s, slot, GLYPH_GROUND_INDEX);
        rivet(s, slot.left, WELL_FRAME_BOX.top + 3);
        rivet(s, slot.left, WELL_FRAME_BOX.bottom - 5);
    }
    drawWell(s);
}

} // namespace

void setFixedPalette(Picture& picture, const ThemeColours& colours) {
    setEntry(picture, BLACK_INDEX, grey(0));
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
    setEntry(picture, CAPTION_INDEX, rgb(colours.caption));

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
            setEntry(picture, blockShade(c, k), shade);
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
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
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
