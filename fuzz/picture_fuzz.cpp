// A background picture: any bytes load without harm; the pixels and colours
// the file holds after its header land on the screen and in the palette,
// and what it lacks keeps its previous content.

#include "display/palette.h"
#include "files/background_picture.h"
#include "fuzz/scratch_files.h"
#include "machine/machine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t KEPT = 0xC3;

// The byte the file holds at offset, or KEPT where it ends first.
uint8_t expected(const uint8_t* data, size_t size, size_t offset) {
    return offset < size ? data[offset] : KEPT;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeScratchFile("KBACK4.KPX", data, size);
    std::memset(FrameBuffer, KEPT, FRAME_BUFFER_SIZE);
    std::memset(Palette, KEPT, PALETTE_SIZE);
    loadBackgroundPicture(4);
    for (size_t i = 0; i < FRAME_BUFFER_SIZE; i++)
        if (FrameBuffer[i] != expected(data, size, BACKGROUND_HEADER_SIZE + i))
            std::abort();
    for (size_t i = 0; i < PALETTE_SIZE; i++)
        if (Palette[i] != expected(data, size, PICTURE_PALETTE_AT + i))
            std::abort();
    return 0;
}
