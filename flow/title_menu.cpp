#include "flow/title_menu.h"

#include "display/palette.h"
#include "machine/machine.h"

#include <cstring>

// TEMPORARY: a plain blue screen that waits for Enter or Esc, with no level or option choice.
uint16_t titleMenu() {
    std::memset(FrameBuffer, 1, FRAME_BUFFER_SIZE);
    std::memset(Palette, 0, PALETTE_SIZE);
    Palette[3 * 1 + 2] = 32;
    waitRetraceStart();
    uploadPalette(Palette);
    for (;;) {
        KeyPress key = readKey();
        if (key.scan == SCAN_ESC)
            return 256 + key.character;
        if (key.character == CHARACTER_ENTER)
            return MENU_ENTER;
    }
}
