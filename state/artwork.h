// The artwork built into the program, constant for the whole run: the block
// tiles, the digits and letters, the game-over caption, the record panels and
// the title picture. Each is stored as one byte per pixel, a palette index,
// rows top first; there is no transparent index. The generator in art/ paints
// them to this contract at build time; the game reads them.
#pragma once

#include "state/screen_layout.h"

#include <cstdint>

// TileSheet: 7 strips, one per block colour, each 140 x 9 holding the 14
// tiles of 10 x 9, one per tile variant. Strip c is strip 0 with every index
// of BLOCK_SHADES_BASE or more raised by 8c.
constexpr int TILE_WIDTH = CELL_WIDTH;
constexpr int TILE_HEIGHT = CELL_HEIGHT;
constexpr int TILE_VARIANTS = 14;
constexpr int TILE_STRIP_STRIDE = TILE_WIDTH * TILE_VARIANTS;
constexpr int TILE_STRIP_SIZE = TILE_STRIP_STRIDE * TILE_HEIGHT;
constexpr int TILE_SHEET_SIZE = TILE_STRIP_SIZE * BLOCK_COLOURS;

// GlyphFont: 2 bands of 234 x 14 holding 26 glyphs of 9 x 14 each; glyph g is
// in band g / 26 at column 9 (g mod 26).
constexpr int GLYPH_WIDTH = PANEL_GLYPH_WIDTH;
constexpr int GLYPH_HEIGHT = PANEL_GLYPH_HEIGHT;
constexpr int GLYPHS_PER_BAND = 26;
constexpr int GLYPH_COUNT = 2 * GLYPHS_PER_BAND;
constexpr int GLYPH_BAND_STRIDE = GLYPH_WIDTH * GLYPHS_PER_BAND;
constexpr int GLYPH_BAND_SIZE = GLYPH_BAND_STRIDE * GLYPH_HEIGHT;
constexpr int GLYPH_FONT_SIZE = 2 * GLYPH_BAND_SIZE;
// Glyph indices: 0 to 9 the digits, then the signs, 26 to 51 the capitals;
// the others are blank.
constexpr int GLYPH_MINUS = 10;
constexpr int GLYPH_DOT = 11;
constexpr int GLYPH_EXCLAMATION = 12;
constexpr int GLYPH_QUESTION = 13;
constexpr int GLYPH_BLANK = 25;
constexpr int GLYPH_LETTER_A = 26;
// The strokes are shaded from their base, GLYPH_STROKE_BASE or for the
// question mark QUESTION_STROKE_BASE, one shade lighter for each row away
// from the middle row, over the 13 rows that hold strokes.
constexpr int GLYPH_MIDDLE_ROW = 6;
constexpr int GLYPH_STROKE_SHADES = 7;

// GameOverCaption: one picture of 100 x 48 made of two words of 100 x 24,
// Game above Over, which the game-over sequence moves separately.
constexpr int CAPTION_WIDTH = CAPTION.width;
constexpr int CAPTION_HEIGHT = CAPTION.height;

// The two record panels, stored one after the other as one picture of
// 146 x 56: the NewRecordPanel (146 x 20) above the InitialsPanel (146 x 36).
constexpr int RECORD_PANEL_WIDTH = RECORD_PANELS.width;
constexpr int RECORD_PANELS_HEIGHT = RECORD_PANELS.height;

// TitlePicture: 64000 pixels in screen layout, then its own 768-byte palette.
constexpr int TITLE_PIXELS = FRAME_BUFFER_SIZE;
constexpr int TITLE_PICTURE_SIZE = TITLE_PIXELS + PALETTE_BYTES;

extern const uint8_t TileSheet[TILE_SHEET_SIZE];
extern const uint8_t GlyphFont[GLYPH_FONT_SIZE];
extern const uint8_t GameOverCaption[CAPTION_WIDTH * CAPTION_HEIGHT];
extern const uint8_t RecordPanels[RECORD_PANEL_WIDTH * RECORD_PANELS_HEIGHT];
inline const uint8_t* const NewRecordPanel = RecordPanels;
inline const uint8_t* const InitialsPanel =
    RecordPanels + RECORD_PANEL_WIDTH * NEW_RECORD_PANEL_HEIGHT;
extern const uint8_t TitlePicture[TITLE_PICTURE_SIZE];
