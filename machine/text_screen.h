// The PC's 80 x 25 text screen inside the machine layer: setTextMode resets
// it, printText writes on it, and the window shows it drawn by renderTextPage.
#pragma once

#include "machine/backend.h"

#include <cstdint>

// A character cell is the 8 x 8 glyph with each row shown twice, which keeps
// the 640 x 400 of the VGA's text mode.
constexpr int TEXT_CELL_WIDTH = 8;
constexpr int TEXT_CELL_HEIGHT = 16;
constexpr int TEXT_SCREEN_WIDTH = TEXT_COLUMNS * TEXT_CELL_WIDTH;
constexpr int TEXT_SCREEN_HEIGHT = TEXT_ROWS * TEXT_CELL_HEIGHT;

// The palette entries of the colours DOS writes text in, attribute 7: light
// grey on black until the palette changes.
constexpr int TEXT_PAPER = 0;
constexpr int TEXT_INK = 7;

// What a BIOS mode set leaves: a blank page, the cursor at the top left and
// the 16 text colours in displayPalette entries 0-15, the others black.
void resetTextScreen();

// The page in two colours (ARGB, or palette indices) into
// TEXT_SCREEN_WIDTH x TEXT_SCREEN_HEIGHT pixels, row-major.
void renderTextPage(const char (&page)[TEXT_ROWS][TEXT_COLUMNS], uint32_t paper, uint32_t ink,
                    uint32_t* pixels);
void renderTextPage(const char (&page)[TEXT_ROWS][TEXT_COLUMNS], uint8_t paper, uint8_t ink,
                    uint8_t* pixels);
