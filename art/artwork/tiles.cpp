#include "art/artwork/tiles.h"

#include "state/artwork.h"

#include <algorithm>

namespace {

// The sides a tile joins its neighbours on, as bits of a set.
constexpr int ABOVE = 1;
constexpr int RIGHT = 2;
constexpr int BELOW = 4;
constexpr int LEFT = 8;

// The sides each tile variant joins, in variant order.
constexpr int JOINS[TILE_VARIANTS] = {ABOVE | RIGHT | BELOW,
                                      ABOVE | LEFT | BELOW,
                                      LEFT | RIGHT | BELOW,
                                      ABOVE | LEFT | RIGHT,
                                      ABOVE | BELOW,
                                      RIGHT | BELOW,
                                      ABOVE | RIGHT,
                                      LEFT | BELOW,
                                      ABOVE | LEFT,
                                      LEFT | RIGHT,
                                      BELOW,
                                      LEFT,
                                      ABOVE,
                                      RIGHT};

// Across a vertical arm (columns) and a horizontal arm (rows); the border
// pixels of an open side continue the shade next to them.
constexpr int SHADE_ACROSS_COLUMNS[TILE_WIDTH] = {0, 0, 1, 3, 4, 4, 5, 6, 7, 7};
constexpr int SHADE_ACROSS_ROWS[TILE_HEIGHT] = {0, 0, 1, 3, 4, 5, 6, 7, 7};

constexpr int LAST_X = TILE_WIDTH - 1;
constexpr int LAST_Y = TILE_HEIGHT - 1;

bool isOutline(int joins, int x, int y) {
    return (!(joins & ABOVE) && y == 0) || (!(joins & BELOW) && y == LAST_Y) ||
           (!(joins & LEFT) && x == 0) || (!(joins & RIGHT) && x == LAST_X);
}

// True when the pixel belongs to a vertical stretch of tube, shaded across
// its columns; otherwise it is shaded across its rows. Each pixel follows its
// nearest closed side, which mitres the shading along the diagonals. In a
// T-junction the branch opposite the closed side takes the pixels nearer to
// it than to either of its neighbours.
bool shadedAcrossColumns(int joins, int x, int y) {
    int toAbove = y, toBelow = LAST_Y - y, toLeft = x, toRight = LAST_X - x;
    switch (joins) {
    case ABOVE | LEFT | RIGHT:
        return toAbove < toLeft && toAbove < toRight;
    case BELOW | LEFT | RIGHT:
        return toBelow < toLeft && toBelow < toRight;
    case ABOVE | BELOW | RIGHT:
        return !(toRight < toAbove && toRight < toBelow);
    case ABOVE | BELOW | LEFT:
        return !(toLeft < toAbove && toLeft < toBelow);
    }
    const int FAR = TILE_WIDTH + TILE_HEIGHT;
    int nearestRow = std::min(joins & ABOVE ? FAR : toAbove, joins & BELOW ? FAR : toBelow);
    int nearestColumn = std::min(joins & LEFT ? FAR : toLeft, joins & RIGHT ? FAR : toRight);
    return nearestColumn <= nearestRow;
}

} // namespace

void paintTileSheet(uint8_t* sheet) {
    for (int colour = 0; colour < BLOCK_COLOURS; colour++)
        for (int variant = 0; variant < TILE_VARIANTS; variant++)
            for (int y = 0; y < TILE_HEIGHT; y++)
                for (int x = 0; x < TILE_WIDTH; x++) {
                    int joins = JOINS[variant];
                    int shade = shadedAcrossColumns(joins, x, y) ? SHADE_ACROSS_COLUMNS[x]
                                                                 : SHADE_ACROSS_ROWS[y];
                    uint8_t index = isOutline(joins, x, y)
                                        ? OUTLINE_INDEX
                                        : BLOCK_SHADES_BASE + BLOCK_SHADES * colour + shade;
                    sheet[TILE_STRIP_SIZE * colour + TILE_STRIP_STRIDE * y + TILE_WIDTH * variant +
                          x] = index;
                }
}
