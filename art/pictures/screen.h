// The parts every picture shares: the palette entries the game draws with,
// the frame of the well, the score panel with its captions, the empty well,
// and the reduction of a theme's true-colour backdrop to the entries left.
#pragma once

#include "art/pictures/canvas.h"
#include "state/artwork.h"

#include <cstdint>

constexpr int PALETTE_ENTRIES = PALETTE_BYTES / 3;
// The entries above the block shades are the backdrop's own, chosen for each
// picture.
constexpr int FIRST_BACKDROP_ENTRY = BLOCK_SHADES_LAST + 1;
// The palette roles the game draws with are those of state/artwork.h; these
// are the pictures' own: the metal of the frames, the captions, the window
// edges and the well.
constexpr uint8_t METAL_BASE = 2; // dark to light, tinted by the theme
constexpr int METAL_SHADES = 10;
constexpr uint8_t CAPTION_INDEX = 13;
constexpr uint8_t WINDOW_LIGHT = 16;
constexpr uint8_t WELL_DOT = 18;
constexpr int WELL_LEVELS = 8; // dark to light
constexpr uint8_t WELL_ENTRIES[WELL_LEVELS] = {21, 22, 24, 25, 28, 29, 30, 31};

// In the structure layer: a pixel the backdrop shows through.
constexpr int16_t BACKDROP = -1;

struct Picture {
    uint8_t pixels[SCREEN_HEIGHT][SCREEN_WIDTH];
    uint8_t palette[PALETTE_ENTRIES][3];
};

// What a theme chooses besides its backdrop, each as 0xRRGGBB.
struct ThemeColours {
    uint32_t metal;   // the tint of the frames' metal
    uint32_t well;    // the empty well, very dark
    uint32_t ground;  // the panel's ground under the digits and panel lettering, light
    uint32_t caption; // the captions' letters, dark
};

// The palette index of each pixel of the frames, the panel and the well.
using Structure = int16_t[SCREEN_HEIGHT][SCREEN_WIDTH];

// Every entry below FIRST_BACKDROP_ENTRY.
void setFixedPalette(Picture& picture, const ThemeColours& colours);
void drawStructure(Structure& structure);
// Darkens the backdrop below and right of the frames, as if they stood in
// front of it.
void castShadows(Canvas& canvas, const Structure& structure);
// Chooses the backdrop entries for the canvas's colours and fills in every
// pixel the structure leaves to the backdrop, with error diffusion.
void reduceBackdrop(Picture& picture, const Canvas& canvas, const Structure& structure);
