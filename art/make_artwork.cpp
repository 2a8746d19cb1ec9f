// Writes the C++ source of the artwork built into the game, so that the
// pictures are made by our own code at build time and the game carries them
// as constant data. Usage: kaplix-make-artwork OUTPUT.cpp

#include "art/artwork/game_over_caption.h"
#include "art/artwork/glyphs.h"
#include "art/artwork/record_panels.h"
#include "art/artwork/tiles.h"
#include "art/artwork/title_picture.h"
#include "state/artwork.h"
#include "tools/replace_file.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr int BYTES_PER_LINE = 20;

// Writes the bytes as decimal numbers; without the cast to int the stream would print each uint8_t
// as a character. The break comes before byte 0 and then after every twentieth, so 45 bytes fill
// lines of 20, 20 and 5.
void writeArray(std::ostream& out, const char* declaration, const uint8_t* bytes, int size) {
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
    static uint8_t caption[CAPTION_WIDTH * CAPTION_HEIGHT];
    static uint8_t panels[RECORD_PANEL_WIDTH * RECORD_PANELS_HEIGHT];
    static uint8_t title[TITLE_PICTURE_SIZE];
    paintTileSheet(tiles);
    paintGlyphFont(glyphs);
    paintGameOverCaption(caption);
    paintRecordPanels(panels);
    // The title shares one buffer with its palette, which starts right behind the last pixel.
    paintTitlePicture(title, title + TITLE_PIXELS);

    // The whole text is gathered in memory, so a failure before replaceFile leaves the output
    // untouched.
    std::ostringstream out;
    out << "// Made by kaplix-make-artwork at build time; not to be edited.\n\n"
           "#include \"state/artwork.h\"\n\n";
    // The size in the declaration and the one passed must agree: too many values would not
    // compile, too few would leave zeros at the end.
    writeArray(out, "const uint8_t TileSheet[TILE_SHEET_SIZE]", tiles, TILE_SHEET_SIZE);
    writeArray(out, "const uint8_t GlyphFont[GLYPH_FONT_SIZE]", glyphs, GLYPH_FONT_SIZE);
    writeArray(out, "const uint8_t GameOverCaption[CAPTION_WIDTH * CAPTION_HEIGHT]", caption,
               sizeof caption);
    writeArray(out, "const uint8_t RecordPanels[RECORD_PANEL_WIDTH * RECORD_PANELS_HEIGHT]", panels,
               sizeof panels);
    writeArray(out, "const uint8_t TitlePicture[TITLE_PICTURE_SIZE]", title, sizeof title);
    // An empty string means success, anything else is the reason for the failure. A failed write
    // exits with 1, wrong usage with 2.
    if (std::string why = replaceFile(argv[1], out.str()); !why.empty()) {
        std::fprintf(stderr, "kaplix-make-artwork: cannot write %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return 0;
}
