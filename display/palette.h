// The working palette and the effects built on it. The game changes the
// Palette freely in memory; the display sees it only through presentPalette,
// which uploads it at the start of a retrace, so two uploads are always at
// least one refresh apart and no frame shows a half-changed palette.
#pragma once

#include "machine/machine.h"

#include <cstdint>

extern uint8_t Palette[PALETTE_BYTES];

void presentPalette();
void fadeOut();
// The display must already show black: the fade does not upload its start.
void fadeIn();
// The four-row bonus flash: saved is the caller's copy of the colours.
void fadeToWhite(uint8_t* saved);
void fadeFromWhite(const uint8_t* saved);
// One step of colour cycling over the byte range first to end (span bytes):
// every entry takes the colour of the one below, the first that of the last.
void rotatePalette(uint16_t first, uint16_t end, uint16_t span);
