#include "display/palette.h"

#include "machine/machine.h"

#include <cstring>

uint8_t Palette[PALETTE_SIZE];
bool fatalExitTaken = false;

void presentPalette() {
    waitNextRetrace();
    uploadPalette(Palette);
}

// TEMPORARY: the fades set their end colours at once, and the fatal exit shows one red screen.
void fadeOut() {
    std::memset(Palette, 0, sizeof Palette);
    presentPalette();
}

void fadeIn() {
    presentPalette();
}

void fatalExit() {
    for (int entry = 0; entry < PALETTE_SIZE; entry += 3)
        Palette[entry] = 63;
    presentPalette();
    readKey();
    setTextMode();
    fatalExitTaken = true;
    exitProgram(0);
}
