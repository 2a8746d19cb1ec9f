// kaplix-kpx: turns a picture or a screen dump into a PNG file and a paletted
// PNG file back into a picture, or fits any PNG of the screen's size into the
// game's frames, and checks a picture against the conventions the game draws
// by.

#include "tools/picture_check.h"
#include "tools/picture_fit.h"

#include "files/picture_file.h"
#include "machine/machine.h"
#include "tools/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Each run carries out one command: main turns the arguments into strings, run sorts them into
// options and file names, and toPng, fromPng or check does the work. Input is read whole and
// output is built whole in memory before writeFile is called, so a refused input leaves the output
// path alone. libpng works on a PngStream; its errors jump back to the setjmp of the decoder or
// encoder, which returns false, and the command then throws. UsageError and Refusal carry failures
// up to main, which picks the exit code.
constexpr size_t HEADER_SIZE = PICTURE_HEADER_SIZE;
constexpr size_t PALETTE_START = PICTURE_PALETTE_AT;
constexpr size_t PICTURE_SIZE = PICTURE_FILE_SIZE;
constexpr int COLOURS = PALETTE_BYTES / 3;
// The limit also stands as plain text in USAGE and in parseScale's message, so all three change
// together. At 10 the PNG is 3200 x 2400, which is 7,680,000 bytes of indices before compression.
constexpr int MAX_SCALE = 10;
// The 4:3 screen shows the 200 rows as tall as 240 square pixels would be.
constexpr int CORRECTED_HEIGHT = 240;
// A colour decoded for --fit: red, green, blue and alpha, 8 bits each.
constexpr int RGB = 3;
constexpr int RGBA = 4;
constexpr unsigned OPAQUE = 255;

const char USAGE[] =
    "usage: kaplix-kpx to-png IN.KPX OUT.png [--scale N]\n"
    "       kaplix-kpx from-png IN.png OUT.KPX [--fit]\n"
    "       kaplix-kpx check FILE.KPX\n"
    "       kaplix-kpx --help\n"
    "to-png writes a paletted PNG of 320 x 200, or with --scale N (1 to 10)\n"
    "one of 320N x 240N, corrected to the 4:3 screen. A screen dump reads like a\n"
    "picture. from-png takes an 8-bit paletted PNG of 320 x 200 that follows the\n"
    "game's conventions, as check tells: a few entries below 32 keep their roles\n"
    "(the outline dark, the glyphs' ground apart from their strokes...), 32 to 87 are\n"
    "seven ramps of block shades, each lighter than the last, the bonus slots and\n"
    "the panel's digits lie on the glyph ground, and the empty well shows no\n"
    "outline or block shade; entries 88 to 255 are free. It refuses any other\n"
    "picture. from-png --fit takes any PNG of 320 x 200 (RGB, grey, paletted,\n"
    "with alpha over black): the game's own well frame, panel and palette, with\n"
    "the image in the free entries around them.\n";

// A wrong command line: main adds the usage text to the message and returns 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A file that cannot be read, used or written: main prints the message alone and returns 1.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An empty file gives an empty vector, not an error; the callers judge the length themselves.
std::vector<uint8_t> readFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> bytes;
    uint8_t block[1 << 16];
    // Testing file first lets a failed open skip the loop and reach the common error path below.
    for (size_t n; file && (n = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.insert(bytes.end(), block, block + n);
    // Saved before fclose, which may change errno. The value is used only when the open or a read
    // failed.
    int saved = errno;
    bool failed = !file || std::ferror(file);
    if (file)
        std::fclose(file);
    if (failed)
        throw Refusal(path + ": cannot read it: " + std::strerror(saved));
    return bytes;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string why = replaceFile(path, std::string(bytes.begin(), bytes.end()));
    if (!why.empty())
        throw Refusal(path + ": cannot write it: " + why);
}

// Needs four readable bytes at p. The casts come before the shifts because a first byte of 128 or
// more, shifted left by 24 as an int, would not fit.
uint32_t bigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Read from the chunks ahead of libpng, because libpng rejects a palette of
// more than 256 entries with only "PLTE: invalid". A chunk is believed only
// when its CRC holds, so that damage is not taken for a wrong format.
struct PngHeader {
    bool found = false;
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    size_t paletteEntries = 0;
    std::string damage;
};

// Walks the chunks up to the pixel data. If a chunk type occurs twice the later one wins, which is
// why the decoders compare libpng's own idea of the size again.
PngHeader readPngHeader(const std::vector<uint8_t>& png) {
    PngHeader header;
    // The first chunk follows the 8 signature bytes, which are not looked at here; refusalReason
    // tests them before it uses this result.
    for (size_t at = 8; header.damage.empty();) {
        // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC, so 12 bytes besides the
        // data. The first test must come first: it makes the length readable and keeps the
        // subtraction in the second from wrapping below zero.
        if (at + 12 > png.size() || png.size() - at - 12 < bigEndian(&png[at])) {
            header.damage = "the file ends too early";
            break;
        }
        uint32_t length = bigEndian(&png[at]);
        std::string type(png.begin() + at + 4, png.begin() + at + 8);
        // What follows is left to libpng, which finds damage in the pixel data while decoding.
        if (type == "IDAT" || type == "IEND")
            break;
        const uint8_t* data = &png[at + 8];
        // The CRC covers the type and the data but not the length field, hence the start at offset
        // 4 and the length + 4.
        if ((type == "IHDR" || type == "PLTE") &&
            crc32(crc32(0, nullptr, 0), &png[at + 4], length + 4) != bigEndian(data + length))
            header.damage = type + ": CRC error";
        else if (type == "IHDR" && length == 13) {
            header.found = true;
            header.width = bigEndian(data);
            header.height = bigEndian(data + 4);
            header.bitDepth = data[8];
            header.colourType = data[9];
        } else if (type == "PLTE")
            header.paletteEntries = length / 3;
        at += 12 + size_t(length);
    }
    return header;
}

// The paletted type has no case because refusalReason asks only for the types it has just found
// not to be paletted.
std::string colourTypeName(int type) {
    switch (type) {
    case PNG_COLOR_TYPE_GRAY:
        return "greyscale";
    case PNG_COLOR_TYPE_RGB:
        return "RGB";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return "greyscale with alpha";
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return "RGB with alpha";
    }
    return "colour type " + std::to_string(type);
}

// For --fit only the size matters; without it, the file must be a picture
// already.
std::string refusalReason(const std::vector<uint8_t>& png, const PngHeader& header, bool fit) {
    if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0)
        return "not a PNG file";
    if (!header.damage.empty())
        return "a damaged PNG file: " + header.damage;
    if (!header.found)
        return "a damaged PNG file: no image header";
    if (header.width != SCREEN_WIDTH || header.height != SCREEN_HEIGHT)
        return std::to_string(header.width) + " x " + std::to_string(header.height) +
               " pixels, not 320 x 200";
    if (fit)
        return "";
    if (header.colourType != PNG_COLOR_TYPE_PALETTE)
        return "not a paletted PNG (it is " + colourTypeName(header.colourType) +
               "); only 8-bit paletted PNG files can become pictures as they are "
               "(--fit makes one of any PNG)";
    if (header.bitDepth != 8)
        return "a paletted PNG of bit depth " + std::to_string(header.bitDepth) + ", not 8";
    if (header.paletteEntries > COLOURS)
        return std::to_string(header.paletteEntries) + " palette entries, more than 256";
    return "";
}

// Kept outside the functions that call setjmp: what libpng changes before a
// longjmp is then still well defined after it.
struct PngStream {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    // A fixed array, so that onPngError can store the message without allocating just before it
    // jumps; longer messages are cut to 199 characters.
    char error[200] = "";
};

// libpng requires that an error handler does not return. The jump lands in the setjmp of whichever
// function is using the stream, and that function frees libpng's structures.
void onPngError(png_structp png, png_const_charp message) {
    auto* stream = static_cast<PngStream*>(png_get_error_ptr(png));
    std::snprintf(stream->error, sizeof stream->error, "%s", message);
    png_longjmp(png, 1);
}

// A file that decodes is taken whole; its oddities are not the user's concern.
void onPngWarning(png_structp, png_const_charp) {}

void readPngBytes(png_structp png, png_bytep out, size_t count) {
    auto* stream = static_cast<PngStream*>(png_get_io_ptr(png));
    // position never passes the size, because it grows only after this test, so the unsigned
    // subtraction cannot wrap.
    if (stream->bytes.size() - stream->position < count)
        png_error(png, "the file ends too early");
    std::memcpy(out, stream->bytes.data() + stream->position, count);
    stream->position += count;
}

void writePngBytes(png_structp png, png_bytep data, size_t count) {
    auto* stream = static_cast<PngStream*>(png_get_io_ptr(png));
    stream->bytes.insert(stream->bytes.end(), data, data + count);
}

// Does nothing, since the bytes are already in memory, but has to be passed: given a null flush
// function, libpng falls back on its own, which treats the stream pointer as a FILE.
void flushPng(png_structp) {}

// Decodes the 320 x 200 indices into pixels and the palette into palette,
// entries long; false with the reason in stream.error for a damaged file.
bool decodePng(PngStream& stream, uint8_t* pixels, png_color* palette, int& entries) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &stream, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers both failed creations: png is null, which the destroy call accepts, or only info is
    // missing.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(stream.error, sizeof stream.error, "out of memory");
        return false;
    }
    png_bytep rows[SCREEN_HEIGHT];
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        rows[y] = pixels + SCREEN_WIDTH * y;
    // Must precede the first call that can raise an error. png, info and rows are set before it
    // and not reassigned afterwards, so they still hold good values when an error brings control
    // back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &stream, readPngBytes);
    // Errors that libpng classes as benign become warnings, which onPngWarning drops.
    png_set_benign_errors(png, 1);
    png_read_info(png, info);
    // readPngHeader may have taken its numbers from a second IHDR. Without this test a larger
    // first one would make libpng write past the rows, which hold exactly 320 bytes each.
    if (png_get_image_width(png, info) != SCREEN_WIDTH ||
        png_get_image_height(png, info) != SCREEN_HEIGHT ||
        png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) != 8)
        png_error(png, "the image header is not the first one in the file");
    // Has to come before png_read_update_info, so that the passes of an interlaced image are
    // merged into full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_colorp plte = nullptr;
    if (png_get_PLTE(png, info, &plte, &entries) != PNG_INFO_PLTE || entries > COLOURS)
        png_error(png, "no usable palette");
    // plte points into memory owned by info, so the entries are copied before the structures are
    // destroyed.
    std::memcpy(palette, plte, sizeof(png_color) * entries);
    png_read_image(png, rows);
    // Reads on to the end chunk, so damage after the pixels also makes the decoding fail.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Decodes any 320 x 200 PNG into red, green and blue bytes, what is
// transparent shown over black as the screen around the picture is; false
// with the reason in stream.error for a damaged file.
bool decodePngColours(PngStream& stream, std::vector<uint8_t>& rgb) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &stream, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(stream.error, sizeof stream.error, "out of memory");
        return false;
    }
    // Created before setjmp, so the return after an error still runs its destructor.
    std::vector<uint8_t> rgba(size_t(RGBA) * SCREEN_WIDTH * SCREEN_HEIGHT);
    png_bytep rows[SCREEN_HEIGHT];
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        rows[y] = rgba.data() + size_t(RGBA) * SCREEN_WIDTH * y;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &stream, readPngBytes);
    png_set_benign_errors(png, 1);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != SCREEN_WIDTH ||
        png_get_image_height(png, info) != SCREEN_HEIGHT)
        png_error(png, "the image header is not the first one in the file");
    // These four calls bring every PNG format to 8-bit RGBA: palettes, small grey depths and
    // transparency chunks are expanded, 16-bit samples cut to 8, grey copied to three channels,
    // and an opaque alpha added where there is none.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, OPAQUE, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Guards the rows, which have room for exactly four bytes a pixel.
    if (png_get_rowbytes(png, info) != size_t(RGBA) * SCREEN_WIDTH)
        png_error(png, "an image of an unknown layout");
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // rgb is touched only after a full decode. Each colour is scaled by its alpha, found at offset
    // RGB, and rounded: 200 at alpha 128 gives (25600 + 127) / 255 = 100, while alpha 255 leaves a
    // value unchanged.
    rgb.resize(size_t(RGB) * SCREEN_WIDTH * SCREEN_HEIGHT);
    for (size_t i = 0; i < size_t(SCREEN_WIDTH) * SCREEN_HEIGHT; i++)
        for (int c = 0; c < RGB; c++)
            rgb[RGB * i + c] = static_cast<uint8_t>(
                (rgba[RGBA * i + c] * rgba[RGBA * i + RGB] + OPAQUE / 2) / OPAQUE);
    return true;
}

// An 8-bit paletted PNG of the given indices into stream.bytes.
bool encodePng(PngStream& stream, const std::vector<uint8_t>& pixels, int width, int height,
               const png_color* palette) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &stream, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(stream.error, sizeof stream.error, "out of memory");
        return false;
    }
    std::vector<png_bytep> rows(height);
    // The cast is there only because png_write_image takes non-const rows; it does not change
    // them.
    for (int y = 0; y < height; y++)
        rows[y] = const_cast<png_bytep>(pixels.data()) + size_t(width) * y;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &stream, writePngBytes, flushPng);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, COLOURS);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The DAC takes 6 bits; a larger value, which check reports, shows as 63.
uint8_t expandDac(uint8_t v) {
    v = std::min<uint8_t>(v, DAC_MAX);
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Rounded rather than cut, so that any 8-bit colour takes the nearest DAC
// value; expandDac's results still come back exactly.
uint8_t reduceToDac(uint8_t v) {
    return static_cast<uint8_t>((v * DAC_MAX + 127) / 255);
}

// A scale of 0 means the option was not given: 320 x 200 with no correction for the screen's
// shape. A scale of 1 is different, giving 320 x 240.
int toPng(const std::string& in, const std::string& out, int scale) {
    std::vector<uint8_t> picture = readFile(in);
    // Only a short file is remarked on. Bytes past PICTURE_SIZE are ignored and the header is not
    // examined, so a dump needs only the same layout.
    if (picture.size() < PICTURE_SIZE) {
        std::cerr << "kaplix-kpx: " << in << ": warning: " << picture.size() << " bytes, short of "
                  << PICTURE_SIZE << "; the missing pixels and colours are taken as 0\n";
        picture.resize(PICTURE_SIZE, 0);
    }
    int width = SCREEN_WIDTH * (scale ? scale : 1);
    int height = scale ? CORRECTED_HEIGHT * scale : SCREEN_HEIGHT;
    std::vector<uint8_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; y++) {
        // Nearest row, no blending, since indices cannot be averaged. At scale 1, y * 200 / 240
        // takes output rows 0 to 6 from source rows 0, 0, 1, 2, 3, 4 and 5, so one row in six is a
        // repeat.
        const uint8_t* source =
            picture.data() + HEADER_SIZE + SCREEN_WIDTH * (y * SCREEN_HEIGHT / height);
        for (int x = 0; x < width; x++)
            pixels[size_t(width) * y + x] = source[x * SCREEN_WIDTH / width];
    }
    png_color palette[COLOURS];
    for (int i = 0; i < COLOURS; i++) {
        const uint8_t* dac = picture.data() + PALETTE_START + 3 * i;
        palette[i] = {expandDac(dac[0]), expandDac(dac[1]), expandDac(dac[2])};
    }
    PngStream stream;
    if (!encodePng(stream, pixels, width, height, palette))
        throw Refusal(out + ": cannot make the PNG: " + stream.error);
    writeFile(out, stream.bytes);
    return 0;
}

int fromPng(const std::string& in, const std::string& out, bool fit) {
    PngStream stream;
    stream.bytes = readFile(in);
    std::string reason = refusalReason(stream.bytes, readPngHeader(stream.bytes), fit);
    if (!reason.empty())
        throw Refusal(in + ": " + reason);
    // The fitted picture is complete as fitPicture returns it, header included, so this branch
    // leaves before the header, palette and convention steps below.
    if (fit) {
        std::vector<uint8_t> rgb;
        if (!decodePngColours(stream, rgb))
            throw Refusal(in + ": a damaged PNG file: " + stream.error);
        writeFile(out, fitPicture(rgb));
        return 0;
    }
    // Starts at zero so that palette entries the PNG does not have stay black.
    std::vector<uint8_t> picture(PICTURE_SIZE, 0);
    writePictureHeader(picture.data(), PICTURE_UNNUMBERED);
    png_color palette[COLOURS];
    int entries = 0;
    // The indices are decoded straight into their place in the picture, with no copy in between.
    if (!decodePng(stream, picture.data() + HEADER_SIZE, palette, entries))
        throw Refusal(in + ": a damaged PNG file: " + stream.error);
    for (int i = 0; i < entries; i++) {
        uint8_t* dac = picture.data() + PALETTE_START + 3 * i;
        dac[0] = reduceToDac(palette[i].red);
        dac[1] = reduceToDac(palette[i].green);
        dac[2] = reduceToDac(palette[i].blue);
    }
    // A picture that breaks them would only show its fault in play: blocks
    // that cannot be told apart, digits on the wrong ground, a well that
    // looks full.
    std::vector<std::string> problems = pictureProblems(picture);
    // All the problems go into one message, one to a line, and the output has not been touched
    // yet.
    if (!problems.empty()) {
        std::string why = in + ": not a picture of the game's conventions:";
        for (const std::string& problem : problems)
            why += "\n  " + problem;
        throw Refusal(why + "\n(from-png --fit makes a picture of any 320 x 200 PNG, with the "
                            "game's own frames)");
    }
    writeFile(out, picture);
    return 0;
}

// Findings are the command's result and go to standard output; the return of 1 lets a script tell
// a faulty picture from a good one. An unreadable file also ends in 1, but through Refusal and
// standard error.
int check(const std::string& path) {
    std::vector<std::string> problems = pictureProblems(readFile(path));
    if (problems.empty())
        std::cout << path << ": follows the conventions\n";
    for (const std::string& problem : problems)
        std::cout << path << ": " << problem << "\n";
    return problems.empty() ? 0 : 1;
}

int parseScale(const std::string& text) {
    int scale = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
    // The end test refuses trailing text such as "3x". from_chars itself reports an error for an
    // empty string, a leading plus or space, and a number too large for int.
    if (error != std::errc() || end != text.data() + text.size() || scale < 1 || scale > MAX_SCALE)
        throw UsageError("--scale needs a whole number from 1 to 10, not '" + text + "'");
    return scale;
}

int run(const std::vector<std::string>& args) {
    if (args.empty())
        throw UsageError("no command");
    const std::string& command = args[0];
    // Checked before the options, because the loop below accepts each option for one command only.
    if (command != "to-png" && command != "from-png" && command != "check")
        throw UsageError("unknown command '" + command + "'");
    std::vector<std::string> files;
    int scale = 0;
    bool fit = false;
    // Options may stand before, between or after the file names, and a repeated --scale replaces
    // the earlier value.
    for (size_t i = 1; i < args.size(); i++) {
        if (args[i] == "--fit" && command == "from-png") {
            fit = true;
        } else if (args[i] == "--scale" && command == "to-png") {
            if (i + 1 == args.size())
                throw UsageError("--scale needs a value");
            // The increment steps over the value, so that it is not taken for a file name.
            scale = parseScale(args[++i]);
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            throw UsageError("unknown option '" + args[i] + "' for " + command);
        } else {
            files.push_back(args[i]);
        }
    }
    size_t wanted = command == "check" ? 1 : 2;
    if (files.size() != wanted)
        throw UsageError(command + " takes " + std::to_string(wanted) + " file name" +
                         (wanted == 1 ? "" : "s"));
    if (command == "to-png")
        return toPng(files[0], files[1], scale);
    if (command == "from-png")
        return fromPng(files[0], files[1], fit);
    return check(files[0]);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help counts only as the sole argument; after a command, --help is refused as an unknown
    // option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << USAGE;
        return 0;
    }
    try {
        return run(args);
    } catch (const UsageError& error) {
        std::cerr << "kaplix-kpx: " << error.what() << "\n" << USAGE;
        return 2;
    } catch (const Refusal& error) {
        std::cerr << "kaplix-kpx: " << error.what() << "\n";
        return 1;
    }
}
