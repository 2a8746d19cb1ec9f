// Paints the ten background pictures of the game screen, KBACK0.KPX to
// KBACK9.KPX, one theme a level, into the given directory. Every byte follows
// from this source alone, so each build makes the same files.
// Usage: kaplix-make-pictures OUTPUT_DIRECTORY

#include "tools/pictures/screen.h"
#include "tools/pictures/themes.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Makes each picture in the same steps: main draws the structure once, then for each theme paints
// the canvas, casts the structure's shadows on it, sets the fixed palette, reduces the canvas into
// the picture and writes it. The canvas and picture are reused, so a round starts with what the
// last one left in them.
struct Theme {
    void (*paint)(Canvas&);
    ThemeColours colours;
};

// The position in the table is the picture's number, used in both the file name and the header.
constexpr Theme THEMES[] = {
    {paintNightHills, {0x6878a0, 0x060a16, 0x0a0c1e, 0x9cc0ff}},
    {paintDeepOcean, {0x4890a0, 0x03101a, 0x04101c, 0x80e0f0}},
    {paintDesertSunset, {0xc08858, 0x140a10, 0x1a0c14, 0xffc890}},
    {paintMistyForest, {0x80a088, 0x060e0c, 0x08120e, 0xb0e0b8}},
    {paintSnowyDawn, {0xa098b8, 0x0a0a18, 0x0e0c20, 0xffc8d8}},
    {paintCityNight, {0x9070b0, 0x0a0614, 0x10081c, 0xff90e0}},
    {paintAuroraIce, {0x70b0b0, 0x020e12, 0x041418, 0x90ffd0}},
    {paintVolcano, {0xa06048, 0x120604, 0x180806, 0xffa060}},
    {paintPlanets, {0x8890b0, 0x04060e, 0x080a18, 0xd0d8ff}},
    {paintGalaxy, {0xa080c0, 0x08040e, 0x0e0818, 0xe8b0ff}},
};

constexpr int HEADER_SIZE = 4;

bool writePicture(const std::string& path, int number, const Picture& picture) {
    // The last byte is the number as a digit, '3' for picture 3, so numbers must stay within 0 to
    // 9; 10 would give ':'.
    const char HEADER[HEADER_SIZE] = {'K', 'P', 'X', static_cast<char>('0' + number)};
    // Written under another name and renamed when complete, so a failed write leaves an earlier
    // picture in place.
    std::string temporary = path + ".new";
    std::ofstream out(temporary, std::ios::binary);
    out.write(HEADER, HEADER_SIZE);
    out.write(reinterpret_cast<const char*>(picture.pixels), sizeof picture.pixels);
    out.write(reinterpret_cast<const char*>(picture.palette), sizeof picture.palette);
    out.close();
    // Tested after close, so a failed open, write or final flush all prevent the rename.
    return out && std::rename(temporary.c_str(), path.c_str()) == 0;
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
    drawStructure(structure);
    int number = 0;
    for (const Theme& theme : THEMES) {
        theme.paint(canvas);
        castShadows(canvas, structure);
        setFixedPalette(picture, theme.colours);
        reduceBackdrop(picture, canvas, structure);
        std::string path = std::string(argv[1]) + "/KBACK" + std::to_string(number) + ".KPX";
        if (!writePicture(path, number, picture)) {
            std::fprintf(stderr, "kaplix-make-pictures: cannot write %s\n", path.c_str());
            // Stops at the first failure; pictures already written stay.
            return 1;
        }
        number++;
    }
    return 0;
}
