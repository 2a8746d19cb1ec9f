// Writes the C++ source of the artwork built into the game, so that the
// pictures are made by our own code at build time and the game carries them
// as constant data. Usage: kaplix-make-artwork OUTPUT.cpp

#include "files/artwork.h"
#include "tools/artwork/glyphs.h"
#include "tools/artwork/tiles.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int BYTES_PER_LINE = 20;

void writeArray(std::ofstream& out, const char* declaration, const uint8_t* bytes, int size) {
    out << declaration << " = {";
    for (int i = 0; i < size; i++)
        out << (i % BYTES_PER_LINE == 0 ? "\n   " : "") << " " << int(bytes[i]) << ",";
    out << "\n};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kaplix-make-artwork OUTPUT.cpp\n");
        return 2;
    }
    static uint8_t tiles[TILE_SHEET_SIZE];
    static uint8_t glyphs[GLYPH_FONT_SIZE];
    paintTileSheet(tiles);
    paintGlyphFont(glyphs);

    std::string temporary = std::string(argv[1]) + ".new";
    std::ofstream out(temporary);
    out << "// Made by kaplix-make-artwork at build time; not to be edited.\n\n"
           "#include \"files/artwork.h\"\n\n";
    writeArray(out, "const uint8_t TileSheet[TILE_SHEET_SIZE]", tiles, TILE_SHEET_SIZE);
    writeArray(out, "const uint8_t GlyphFont[GLYPH_FONT_SIZE]", glyphs, GLYPH_FONT_SIZE);
    out.close();
    if (!out || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "kaplix-make-artwork: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
