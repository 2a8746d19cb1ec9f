#include "art/artwork/record_panels.h"

#include "art/artwork/frame_drawing.h"
#include "art/artwork/tiles.h"
#include "machine/text_font.h"

namespace {

// The lettering is set proportionally from each character's ink so that
// narrow letters such as i and l leave no gaps; a space has no ink and keeps
// words apart by about one letter's gap more.
constexpr int SPACE_WIDTH = 3;
constexpr int LETTER_GAP = 1;

struct Ink {
    int first, width;
};

Ink inkColumns(unsigned char c) {
    const uint8_t* rows = textGlyph(c);
    uint8_t all = 0;
    for (int y = 0; y < TEXT_GLYPH_HEIGHT; y++)
        all |= rows[y];
    if (all == 0)
        return {0, SPACE_WIDTH};
    int first = 0, last = TEXT_GLYPH_WIDTH - 1;
    while (!(all & (0x80 >> first)))
        first++;
    while (!(all & (0x80 >> last)))
        last--;
    return {first, last - first + 1};
}

// The columns the lettering covers, its shadow included.
int letteringWidth(const char* text) {
    int width = 0;
    for (const char* c = text; *c; c++)
        width += inkColumns(*c).width + LETTER_GAP;
    return width;
}

// Dark letters with a one-pixel shadow right of and below the strokes; x is
// the first ink column, y the top row of the character cells.
void drawLettering(const Canvas& canvas, int x, int y, const char* text) {
    for (const char* c = text; *c; c++) {
        const uint8_t* rows = textGlyph(*c);
        Ink ink = inkColumns(*c);
        for (int row = 0; row < TEXT_GLYPH_HEIGHT; row++)
            for (int column = 0; column < ink.width; column++)
                if (rows[row] & (0x80 >> (ink.first + column))) {
                    canvas.set(x + column, y + row, LETTERING_INDEX);
                    if (canvas.get(x + column + 1, y + row + 1) != LETTERING_INDEX)
                        canvas.set(x + column + 1, y + row + 1, GLYPH_SHADOW_INDEX);
                }
        x += ink.width + LETTER_GAP;
    }
}

// Centred in the box, horizontally and vertically.
void centreLettering(const Canvas& canvas, Box box, const char* text) {
    drawLettering(canvas, box.left + (box.width() - letteringWidth(text)) / 2,
                  box.top + (box.height() - TEXT_GLYPH_HEIGHT) / 2, text);
}

constexpr int LAST_COLUMN = RECORD_PANEL_WIDTH - 1;

// The ornaments are a two-cell bar of block colour 0: its left and its
// right end tile, taken from the tile sheet so that they match the blocks.
constexpr int BAR_LEFT_END = 13;
constexpr int BAR_RIGHT_END = 11;
constexpr int ORNAMENT_COLUMNS[] = {4, 122};
constexpr int ORNAMENT_TOP = 5;

// The headline lies between the ornaments, level with their middle row.
constexpr Box HEADLINE_SPACE = {26, 2, 118, 17};

// The initials are typed as glyphs into the ground of the sunken box, which
// leaves a margin round them; the question sits in a field of its own beside.
constexpr int SUNKEN_DEPTH = 2;
constexpr int INITIALS_LEFT = INITIALS_ENTRY_FIELD.x - RECORD_PANELS.x;
constexpr int INITIALS_TOP = INITIALS_ENTRY_FIELD.y - RECORD_PANELS.y - NEW_RECORD_PANEL_HEIGHT;
constexpr Box INITIALS_GLYPHS = {INITIALS_LEFT, INITIALS_TOP,
                                 INITIALS_LEFT + GLYPH_WIDTH* INITIALS_ENTRY_FIELD.glyphs - 1,
                                 INITIALS_TOP + GLYPH_HEIGHT - 1};
constexpr int INITIALS_MARGIN_X = 6;
constexpr int INITIALS_MARGIN_Y = 1;
constexpr Box INITIALS_BOX =
    outset({INITIALS_GLYPHS.left - INITIALS_MARGIN_X, INITIALS_GLYPHS.top - INITIALS_MARGIN_Y,
            INITIALS_GLYPHS.right + INITIALS_MARGIN_X, INITIALS_GLYPHS.bottom + INITIALS_MARGIN_Y},
           SUNKEN_DEPTH);
constexpr Box QUESTION_FIELD = {55, INITIALS_BOX.top, 136, INITIALS_BOX.bottom};

// The broad frame from the outside in, a ring per entry: a bright edge and a
// yellow line around a bevelled grey band, whose inner edge is dark above and
// light below, as if the ground inside lay lower.
struct Ring {
    uint8_t light, dark;
};
constexpr Ring BROAD_FRAME[] = {
    {WHITE_EDGE_INDEX, RED_EDGE_INDEX},       {YELLOW_LINE_INDEX, YELLOW_LINE_INDEX},
    {INNER_LINE_INDEX, DARK_INSERT_INDEX},    {LIGHT_INSERT_INDEX, LIGHT_INSERT_INDEX},
    {LIGHT_INSERT_INDEX, LIGHT_INSERT_INDEX}, {DARK_INSERT_INDEX, INNER_LINE_INDEX},
};
constexpr int BROAD_FRAME_WIDTH = sizeof BROAD_FRAME / sizeof BROAD_FRAME[0];

// A stud sits on each corner of the grey band: a bright square with a lit
// and a shaded side.
// clang-format off
constexpr int STUD_SIZE = 5;
constexpr uint8_t STUD[STUD_SIZE][STUD_SIZE] = {
    {WHITE_EDGE_INDEX, WHITE_EDGE_INDEX, WHITE_EDGE_INDEX, WHITE_EDGE_INDEX, FRAME_CORNER_INDEX},
    {WHITE_EDGE_INDEX, YELLOW_LINE_INDEX, YELLOW_LINE_INDEX, YELLOW_LINE_INDEX, DARK_INSERT_INDEX},
    {WHITE_EDGE_INDEX, YELLOW_LINE_INDEX, YELLOW_LINE_INDEX, YELLOW_LINE_INDEX, DARK_INSERT_INDEX},
    {WHITE_EDGE_INDEX, YELLOW_LINE_INDEX, YELLOW_LINE_INDEX, YELLOW_LINE_INDEX, DARK_INSERT_INDEX},
    {FRAME_CORNER_INDEX, DARK_INSERT_INDEX, DARK_INSERT_INDEX, DARK_INSERT_INDEX, LETTERING_INDEX},
};
// clang-format on
constexpr int STUD_INSET = 1;

void paintOrnament(const Canvas& canvas, const uint8_t* tiles, int left) {
    const int ends[] = {BAR_LEFT_END, BAR_RIGHT_END};
    for (int cell = 0; cell < 2; cell++)
        for (int y = 0; y < TILE_HEIGHT; y++)
            for (int x = 0; x < TILE_WIDTH; x++)
                canvas.set(left + TILE_WIDTH * cell + x, ORNAMENT_TOP + y,
                           tiles[TILE_STRIP_STRIDE * y + TILE_WIDTH * ends[cell] + x]);
}

void paintNewRecordPanel(const Canvas& canvas) {
    Box whole{0, 0, LAST_COLUMN, NEW_RECORD_PANEL_HEIGHT - 1};
    fillBox(canvas, whole, GLYPH_GROUND_INDEX);
    bevelRing(canvas, whole, WHITE_EDGE_INDEX, RED_EDGE_INDEX);
    bevelRing(canvas, inset(whole, 1), INNER_LINE_INDEX, GLYPH_SHADOW_INDEX);
    static uint8_t tiles[TILE_SHEET_SIZE];
    paintTileSheet(tiles);
    for (int left : ORNAMENT_COLUMNS)
        paintOrnament(canvas, tiles, left);
    centreLettering(canvas, HEADLINE_SPACE, "New High Score!");
}

// Dark above and left, light below and right: the inside lies lower.
void sunkenField(const Canvas& canvas, Box box) {
    bevelRing(canvas, box, DARK_INSERT_INDEX, WHITE_EDGE_INDEX);
    bevelRing(canvas, inset(box, 1), GLYPH_SHADOW_INDEX, INNER_LINE_INDEX);
    fillBox(canvas, inset(box, SUNKEN_DEPTH), GLYPH_GROUND_INDEX);
}

void paintInitialsPanel(const Canvas& canvas) {
    Box whole{0, 0, LAST_COLUMN, INITIALS_PANEL_HEIGHT - 1};
    fillBox(canvas, whole, GLYPH_GROUND_INDEX);
    for (int ring = 0; ring < BROAD_FRAME_WIDTH; ring++)
        bevelRing(canvas, inset(whole, ring), BROAD_FRAME[ring].light, BROAD_FRAME[ring].dark);
    const int studLeft[] = {STUD_INSET, whole.right - STUD_INSET - STUD_SIZE + 1};
    const int studTop[] = {STUD_INSET, whole.bottom - STUD_INSET - STUD_SIZE + 1};
    for (int left : studLeft)
        for (int top : studTop)
            for (int y = 0; y < STUD_SIZE; y++)
                for (int x = 0; x < STUD_SIZE; x++)
                    canvas.set(left + x, top + y, STUD[y][x]);

    sunkenField(canvas, INITIALS_BOX);
    sunkenField(canvas, QUESTION_FIELD);
    centreLettering(canvas, inset(QUESTION_FIELD, SUNKEN_DEPTH), "Your Initials?");
}

} // namespace

void paintRecordPanels(uint8_t* panels) {
    paintNewRecordPanel({panels, RECORD_PANEL_WIDTH});
    paintInitialsPanel({panels + RECORD_PANEL_WIDTH * NEW_RECORD_PANEL_HEIGHT, RECORD_PANEL_WIDTH});
}
