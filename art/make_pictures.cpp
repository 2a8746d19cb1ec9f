// Paints the ten background pictures of the game screen, KBACK0.KPX to
// KBACK9.KPX, one theme a level, into the given directory. Every byte follows
// from this source alone, so each build makes the same files.
// Usage: kaplix-make-pictures OUTPUT_DIRECTORY

#include "art/pictures/screen.h"
#include "art/pictures/themes.h"
#include "files/picture_file.h"
#include "tools/replace_file.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Theme {
    void (*paint)(Canvas&);
    ThemeColours colours;
};

// The position in this table is the picture's number: the first entry becomes KBACK0.KPX, the last
// KBACK9.KPX. Reordering the entries renumbers the files.
constexpr Theme THEMES[] = {
    {paintNightHills, {0x6878a0, 0x060a16, 0xc8d0e4, 0x1c2440}},
    {paintDeepOcean, {0x4890a0, 0x03101a, 0xc0dce0, 0x103038}},
    {paintDesertSunset, {0xc08858, 0x140a10, 0xecd8c0, 0x402010}},
    {paintMistyForest, {0x80a088, 0x060e0c, 0xc8dcc8, 0x143018}},
    {paintSnowyDawn, {0xa098b8, 0x0a0a18, 0xdcd4e4, 0x302040}},
    {paintCityNight, {0x9070b0, 0x0a0614, 0xd4c8e0, 0x301840}},
    {paintAuroraIce, {0x70b0b0, 0x020e12, 0xc4e4e0, 0x0c3430}},
    {paintVolcano, {0xa06048, 0x120604, 0xe4ccc0, 0x401810}},
    {paintPlanets, {0x8890b0, 0x04060e, 0xcdd2e4, 0x1c2040}},
    {paintGalaxy, {0xa080c0, 0x08040e, 0xd8c8e4, 0x301c44}},
};

// Header and Picture together must fill the file exactly. Padding in Picture or a changed size
// stops the build here, before writePicture could lay the file out wrongly.
static_assert(PICTURE_HEADER_SIZE + sizeof(Picture) == PICTURE_FILE_SIZE);

// Builds the complete file in memory, with the pixels right behind the header and the palette at
// its own offset, and passes on replaceFile's answer: empty on success, otherwise the reason.
std::string writePicture(const std::string& path, int number, const Picture& picture) {
    std::string bytes(PICTURE_FILE_SIZE, '\0');
    uint8_t* file = reinterpret_cast<uint8_t*>(bytes.data());
    writePictureHeader(file, number);
    std::memcpy(file + PICTURE_HEADER_SIZE, picture.pixels, sizeof picture.pixels);
    std::memcpy(file + PICTURE_PALETTE_AT, picture.palette, sizeof picture.palette);
    return replaceFile(path, bytes);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kaplix-make-pictures OUTPUT_DIRECTORY\n");
        return 2;
    }
    // Too large for the stack.
    static Canvas canvas;
    static Structure structure;
    static Picture picture;
    // Drawn once before the loop, since all ten pictures are given the same structure.
    drawStructure(structure);
    int number = 0;
    for (const Theme& theme : THEMES) {
        // The canvas is not cleared between themes, so a painter has to set all of it or the theme
        // before would show through.
        theme.paint(canvas);
        // The shadows go onto the canvas, so they must be cast before reduceBackdrop makes the
        // picture from it.
        castShadows(canvas, structure);
        setFixedPalette(picture, theme.colours);
        reduceBackdrop(picture, canvas, structure);
        std::string path = std::string(argv[1]) + "/KBACK" + std::to_string(number) + ".KPX";
        // The first failure ends the run; pictures already written stay in place.
        if (std::string why = writePicture(path, number, picture); !why.empty()) {
            std::fprintf(stderr, "kaplix-make-pictures: cannot write %s: %s\n", path.c_str(),
                         why.c_str());
            return 1;
        }
        number++;
    }
    return 0;
}
