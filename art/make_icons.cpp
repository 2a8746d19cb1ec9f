// Paints the program's icon in the hicolor sizes: a T piece of the game's own
// block tiles, in the colours of the first level's picture, smoothed down
// from the tiles as the VGA monitor shows them (pixels 1.2 times as tall as
// wide); and the same icon at the window's size as the C++ source of the
// window's icon. Usage: kaplix-make-icons KBACK0.KPX OUTPUT_DIR WINDOW_ICON.cpp

#include "art/artwork/tiles.h"
#include "backends/window/window_icon.h"
#include "files/picture_file.h"
#include "state/artwork.h"
#include "tools/replace_file.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int SIZES[] = {16, 22, 24, 32, 48, 64, 128, 192, 256, 512};
constexpr int PIECE_COLOUR = 5;
// The T piece's cells: column, row and the tile variant that joins them.
struct Cell {
    int column, row, variant;
};
constexpr Cell PIECE[] = {{0, 0, 13}, {1, 0, 2}, {2, 0, 11}, {1, 1, 12}};
constexpr int PIECE_COLUMNS = 3;
constexpr int PIECE_ROWS = 2;
// Within the icon's square the piece spans this share of the width.
constexpr double PIECE_SPAN = 0.94;
constexpr double PIXEL_ASPECT = 1.2;
constexpr int SUPERSAMPLES = 8;
constexpr int BYTES_PER_LINE = 16;

// The PNG is made in memory and put in place whole by replaceFile: a build
// stopped midway never leaves a part of an icon under its name.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

bool encodePng(int size, const std::vector<uint8_t>& rgba, std::string& bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; y++)
        png_write_row(png, rgba.data() + static_cast<size_t>(y) * size * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string writeWindowIcon(const std::string& path, const std::vector<uint8_t>& rgba) {
    std::ostringstream out;
    out << "// Made by kaplix-make-icons at build time; not to be edited.\n\n"
           "#include \"backends/window/window_icon.h\"\n\n"
           "const uint8_t WindowIconPixels[WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4] = {";
    for (size_t i = 0; i < rgba.size(); i++)
        out << (i % BYTES_PER_LINE == 0 ? "\n   " : "") << " " << int(rgba[i]) << ",";
    out << "\n};\n";
    return replaceFile(path, out.str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kaplix-make-icons KBACK0.KPX OUTPUT_DIR WINDOW_ICON.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> picture((std::istreambuf_iterator<char>(in)), {});
    if (picture.size() != PICTURE_FILE_SIZE) {
        std::fprintf(stderr, "kaplix-make-icons: %s is not a picture\n", argv[1]);
        return 1;
    }
    const uint8_t* palette = picture.data() + PICTURE_PALETTE_AT;
    static uint8_t tiles[TILE_SHEET_SIZE];
    paintTileSheet(tiles);

    // The piece in source pixels, each tall by the monitor's aspect.
    double pieceWidth = PIECE_COLUMNS * TILE_WIDTH;
    double pieceHeight = PIECE_ROWS * TILE_HEIGHT * PIXEL_ASPECT;
    auto sample = [&](double x, double y, double rgba[4]) {
        int px = static_cast<int>(x), py = static_cast<int>(y / PIXEL_ASPECT);
        int column = px / TILE_WIDTH, row = py / TILE_HEIGHT;
        for (const Cell& cell : PIECE)
            if (cell.column == column && cell.row == row) {
                int tx = px % TILE_WIDTH, ty = py % TILE_HEIGHT;
                uint8_t index = tiles[TILE_STRIP_SIZE * PIECE_COLOUR + TILE_STRIP_STRIDE * ty +
                                      TILE_WIDTH * cell.variant + tx];
                for (int c = 0; c < 3; c++)
                    rgba[c] += palette[3 * index + c] * 255.0 / DAC_MAX;
                rgba[3] += 255.0;
            }
    };
    for (int size : SIZES) {
        double scale = size * PIECE_SPAN / pieceWidth;
        double left = (size - pieceWidth * scale) / 2, top = (size - pieceHeight * scale) / 2;
        std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                double sum[4] = {0, 0, 0, 0};
                for (int sy = 0; sy < SUPERSAMPLES; sy++)
                    for (int sx = 0; sx < SUPERSAMPLES; sx++) {
                        double ix = (x + (sx + 0.5) / SUPERSAMPLES - left) / scale;
                        double iy = (y + (sy + 0.5) / SUPERSAMPLES - top) / scale;
                        if (ix >= 0 && iy >= 0 && ix < pieceWidth && iy < pieceHeight)
                            sample(ix, iy, sum);
                    }
                uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
                double covered = sum[3] / 255.0;
                for (int c = 0; c < 3; c++)
                    out[c] = covered > 0 ? static_cast<uint8_t>(sum[c] / covered + 0.5) : 0;
                out[3] = static_cast<uint8_t>(sum[3] / (SUPERSAMPLES * SUPERSAMPLES) + 0.5);
            }
        std::string path = std::string(argv[2]) + "/kaplix-" + std::to_string(size) + ".png";
        std::string png;
        std::string why = encodePng(size, rgba, png) ? replaceFile(path, png) : "libpng failed";
        if (!why.empty()) {
            std::fprintf(stderr, "kaplix-make-icons: cannot write %s: %s\n", path.c_str(),
                         why.c_str());
            return 1;
        }
        if (size != WINDOW_ICON_SIZE)
            continue;
        if (std::string why = writeWindowIcon(argv[3], rgba); !why.empty()) {
            std::fprintf(stderr, "kaplix-make-icons: cannot write %s: %s\n", argv[3], why.c_str());
            return 1;
        }
    }
    return 0;
}
