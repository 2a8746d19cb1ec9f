// A background picture: any bytes load without harm; the pixels and colours
// the file holds after its header land on the screen and in the palette,
// and what it lacks keeps its previous content.

#include "display/palette.h"
#include "files/background_picture.h"
#include "files/picture_file.h"
#include "fuzz/scratch_files.h"
#include "machine/machine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t KEPT = 0xC3;
constexpr size_t PIXELS_AT = PICTURE_HEADER_SIZE;

// The screen and the palette as the load must leave them: the file's bytes
// where it has them, KEPT after its end. Compared whole, since a compare per
// byte would be traced by the fuzzer and slow it down a hundredfold.
uint8_t expectedScreen[FRAME_BUFFER_SIZE];
uint8_t expectedPalette[PALETTE_BYTES];

void expect(uint8_t* expected, size_t length, const uint8_t* data, size_t size, size_t at) {
    std::memset(expected, KEPT, length);
    if (size > at)
        std::memcpy(expected, data + at, std::min(length, size - at));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeScratchFile("KBACK4.KPX", data, size);
    std::memset(FrameBuffer, KEPT, FRAME_BUFFER_SIZE);
    std::memset(Palette, KEPT, PALETTE_BYTES);
    if (!loadBackgroundPicture(4))
        std::abort();
    expect(expectedScreen, FRAME_BUFFER_SIZE, data, size, PIXELS_AT);
    expect(expectedPalette, PALETTE_BYTES, data, size, PICTURE_PALETTE_AT);
    if (std::memcmp(FrameBuffer, expectedScreen, FRAME_BUFFER_SIZE) != 0 ||
        std::memcmp(Palette, expectedPalette, PALETTE_BYTES) != 0)
        std::abort();
    return 0;
}
