#include "display/fatal_exit.h"

#include "display/palette.h"
#include "machine/machine.h"

bool fatalExitTaken = false;

namespace {

constexpr int ENTRIES = PALETTE_BYTES / 3;

void setAllRed(uint8_t red) {
    for (int entry = 0; entry < ENTRIES; entry++)
        Palette[3 * entry] = red;
}

} // namespace

// The screen flickers between its colours with full red and with no red at
// every refresh until a key is pressed: over the black of a failed picture
// load that is red and black. After a failed save the display already shows
// the text screen, whose colours are read back so that its message stays
// readable through the flicker.
void fatalExit() {
    fatalExitTaken = true;
    promptForAnyKey();
    readPalette(Palette);
    do {
        setAllRed(DAC_MAX);
        presentPalette();
        setAllRed(0);
        presentPalette();
    } while (!keyPending());
    readKey();
    setTextMode();
    exitProgram(FATAL_EXIT_STATUS);
}
