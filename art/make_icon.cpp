// Writes the C++ source of the window's icon: a T piece drawn with the
// game's block tiles in the shades every background picture gives them.
// Usage: kaplix-make-icon OUTPUT.cpp

#include "art/artwork.h"
#include "art/artwork/tiles.h"
#include "art/pictures/screen.h"
#include "machine/window_icon.h"

#include <cstdio>
#include <fstream>

namespace {

constexpr int BYTES_PER_LINE = 16;
// The purple strip, and the tile variants of a T: the left arm joins to its
// right, the middle to both sides and below, the right arm to its left,
// the stem above.
constexpr int COLOUR = 3;
struct Cell {
    int column, row, variant;
};
constexpr Cell T_PIECE[] = {{0, 0, 13}, {1, 0, 2}, {2, 0, 11}, {1, 1, 12}};
constexpr int PIECE_COLUMNS = 3;
constexpr int PIECE_ROWS = 2;
// Each tile pixel 2 wide and 2.4 tall, as a VGA monitor shows it.
constexpr int ICON_PIECE_WIDTH = 2 * PIECE_COLUMNS * TILE_WIDTH;
constexpr int ICON_PIECE_HEIGHT = (24 * PIECE_ROWS * TILE_HEIGHT + 5) / 10;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kaplix-make-icon OUTPUT.cpp\n");
        return 2;
    }
    static uint8_t tiles[TILE_SHEET_SIZE];
    paintTileSheet(tiles);
    static Picture picture;
    setFixedPalette(picture, ThemeColours{0x808080, 0x101010, 0xe0e0e0, 0x202020});

    // The piece in palette indices, 0 where no cell is.
    static int piece[PIECE_ROWS * TILE_HEIGHT][PIECE_COLUMNS * TILE_WIDTH] = {};
    for (const Cell& cell : T_PIECE)
        for (int y = 0; y < TILE_HEIGHT; y++)
            for (int x = 0; x < TILE_WIDTH; x++)
                piece[cell.row * TILE_HEIGHT + y][cell.column * TILE_WIDTH + x] =
                    256 + tiles[TILE_STRIP_SIZE * COLOUR + TILE_STRIP_STRIDE * y +
                                TILE_WIDTH * cell.variant + x];

    static uint8_t icon[WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4] = {};
    int left = (WINDOW_ICON_SIZE - ICON_PIECE_WIDTH) / 2;
    int top = (WINDOW_ICON_SIZE - ICON_PIECE_HEIGHT) / 2;
    for (int y = 0; y < ICON_PIECE_HEIGHT; y++)
        for (int x = 0; x < ICON_PIECE_WIDTH; x++) {
            int value = piece[y * PIECE_ROWS * TILE_HEIGHT / ICON_PIECE_HEIGHT][x / 2];
            if (value == 0)
                continue;
            uint8_t* out = icon + 4 * ((top + y) * WINDOW_ICON_SIZE + left + x);
            for (int i = 0; i < 3; i++) {
                int v = picture.palette[value - 256][i];
                out[i] = static_cast<uint8_t>((v << 2) | (v >> 4));
            }
            out[3] = 255;
        }

    std::string temporary = std::string(argv[1]) + ".new";
    std::ofstream out(temporary);
    out << "// Made by kaplix-make-icon at build time; not to be edited.\n\n"
           "#include \"machine/window_icon.h\"\n\n"
           "const uint8_t WindowIconPixels[WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4] = {";
    for (int i = 0; i < static_cast<int>(sizeof icon); i++)
        out << (i % BYTES_PER_LINE == 0 ? "\n   " : "") << " " << int(icon[i]) << ",";
    out << "\n};\n";
    out.close();
    if (!out || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "kaplix-make-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
