#include "art/artwork/game_over_caption.h"

#include "art/artwork/frame_drawing.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Capitals stand all 17 rows on the common baseline (the last row), small
// letters the last 11; drawn upright here and sheared into italics when
// painted.
constexpr int LETTER_ROWS = 17;
constexpr int LETTER_GAP = 3;
// One column of slant for every three rows, leaning right towards the top.
constexpr int SLANT_ROWS = 3;
// The light shadow falls this many pixels right and down from the strokes.
constexpr int SHADOW_DEPTH = 1;
// Of the 22 rows inside the frame for each word, two stay ground above the
// letters and two below their shadow, so the words sit evenly in the frame.
constexpr int LETTER_TOP = 2;

struct Letter {
    const char* rows[LETTER_ROWS];
};

// clang-format off
constexpr Letter CAPITAL_G = {{
    ".......#######...",
    "...###########...",
    "..#####...#####..",
    ".####.......####.",
    "####.........##..",
    "####.............",
    "####.............",
    "####.............",
    "####.....########",
    "####.....########",
    "####.........####",
    "####.........####",
    "####.........####",
    ".####.......####.",
    "..#####...#####..",
    "...###########...",
    "......#######....",
}};
constexpr Letter SMALL_A = {{
    "", "", "", "", "", "",
    "..########...",
    ".##########..",
    ".###....####.",
    "........####.",
    "..##########.",
    ".###########.",
    "####....####.",
    "####....####.",
    "####...#####.",
    ".############",
    "..#####...###",
}};
constexpr Letter SMALL_M = {{
    "", "", "", "", "", "",
    "####.######.######..",
    "####################",
    "#####..######..#####",
    "####....####....####",
    "####....####....####",
    "####....####....####",
    "####....####....####",
    "####....####....####",
    "####....####....####",
    "####....####....####",
    "####....####....####",
}};
constexpr Letter SMALL_E = {{
    "", "", "", "", "", "",
    "...#######...",
    ".###########.",
    "####.....####",
    "####.....####",
    "#############",
    "#############",
    "####.........",
    "####.........",
    "####.....####",
    ".###########.",
    "...#######...",
}};
constexpr Letter CAPITAL_O = {{
    "......######......",
    "...############...",
    "..#####....#####..",
    ".####........####.",
    "####..........####",
    "####..........####",
    "####..........####",
    "####..........####",
    "####..........####",
    "####..........####",
    "####..........####",
    "####..........####",
    "####..........####",
    ".####........####.",
    "..#####....#####..",
    "...############...",
    "......######......",
}};
constexpr Letter SMALL_V = {{
    "", "", "", "", "", "",
    "####......####",
    "####......####",
    "####......####",
    ".####....####.",
    ".####....####.",
    "..####..####..",
    "..####..####..",
    "...########...",
    "...########...",
    "....######....",
    ".....####.....",
}};
constexpr Letter SMALL_R = {{
    "", "", "", "", "", "",
    "####.######",
    "###########",
    "######...##",
    "#####......",
    "####.......",
    "####.......",
    "####.......",
    "####.......",
    "####.......",
    "####.......",
    "####.......",
}};
// clang-format on

constexpr int WORD_LETTERS = 4;
using Word = const Letter* [WORD_LETTERS];
constexpr Word GAME = {&CAPITAL_G, &SMALL_A, &SMALL_M, &SMALL_E};
constexpr Word OVER = {&CAPITAL_O, &SMALL_V, &SMALL_E, &SMALL_R};

int letterWidth(const Letter& l) {
    int width = 0;
    for (const char* row : l.rows)
        width = std::max(width, static_cast<int>(std::strlen(row)));
    return width;
}

int slantAt(int row) {
    return (LETTER_ROWS - 1 - row) / SLANT_ROWS;
}

// Calls visit(x, row) for every stroke pixel of the sheared word, with the
// first letter's upright left edge at x = 0.
template <typename Visit> void forEachStroke(const Word& word, Visit visit) {
    int left = 0;
    for (const Letter* l : word) {
        for (int row = 0; row < LETTER_ROWS; row++)
            for (int column = 0; l->rows[row][column]; column++)
                if (l->rows[row][column] == '#')
                    visit(left + slantAt(row) + column, row);
        left += letterWidth(*l) + LETTER_GAP;
    }
}

// Centred by the columns the word really covers, its slant and shadow
// included. The shadow goes down first so that the strokes cover it
// wherever one letter's shadow reaches the next.
void paintWord(const Canvas& canvas, Box area, const Word& word) {
    int first = INT_MAX, last = INT_MIN;
    forEachStroke(word, [&](int x, int) {
        first = std::min(first, x);
        last = std::max(last, x + SHADOW_DEPTH);
    });
    int left = area.left + (area.right - area.left - (last - first)) / 2 - first;
    int top = area.top + LETTER_TOP;
    for (int depth = SHADOW_DEPTH; depth >= 0; depth--) {
        uint8_t index = depth ? GLYPH_SHADOW_INDEX : LETTERING_INDEX;
        forEachStroke(
            word, [&](int x, int row) { canvas.set(left + x + depth, top + row + depth, index); });
    }
}

} // namespace

void paintGameOverCaption(uint8_t* caption) {
    Canvas canvas{caption, CAPTION_WIDTH};
    Box whole{0, 0, CAPTION_WIDTH - 1, CAPTION_HEIGHT - 1};
    fillBox(canvas, whole, GLYPH_GROUND_INDEX);
    bevelRing(canvas, whole, WHITE_EDGE_INDEX, RED_EDGE_INDEX);
    bevelRing(canvas, inset(whole, 1), INNER_LINE_INDEX, GLYPH_SHADOW_INDEX);
    Box inside = inset(whole, 2);
    int middle = CAPTION_WORD_HEIGHT;
    paintWord(canvas, {inside.left, inside.top, inside.right, middle - 1}, GAME);
    paintWord(canvas, {inside.left, middle, inside.right, inside.bottom}, OVER);
}
