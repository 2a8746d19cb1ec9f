// The artwork built into the program, constant for the whole run: the block
// tiles, the digits and letters, the game-over caption, the record panels and
// the title picture. Each is stored as one byte per pixel, a
// palette index, rows top first; there is no transparent index.
#pragma once

#include <cstdint>

// TileSheet: 7 strips, one per block colour, each 140 x 9 holding the 14
// tiles of 10 x 9, one per tile variant. Strip c is strip 0 with every index
// of BLOCK_SHADES_BASE or more raised by 8c.
constexpr int TILE_WIDTH = 10;
constexpr int TILE_HEIGHT = 9;
constexpr int TILE_VARIANTS = 14;
constexpr int BLOCK_COLOURS = 7;
constexpr int TILE_STRIP_STRIDE = TILE_WIDTH * TILE_VARIANTS;
constexpr int TILE_STRIP_SIZE = TILE_STRIP_STRIDE * TILE_HEIGHT;
constexpr int TILE_SHEET_SIZE = TILE_STRIP_SIZE * BLOCK_COLOURS;
constexpr uint8_t OUTLINE_INDEX = 1;
constexpr uint8_t BLOCK_SHADES_BASE = 32;
constexpr int BLOCK_SHADES = 8;

// GlyphFont: 2 bands of 234 x 14 holding 26 glyphs of 9 x 14 each; glyph g is
// in band g / 26 at column 9 (g mod 26).
constexpr int GLYPH_WIDTH = 9;
constexpr int GLYPH_HEIGHT = 14;
constexpr int GLYPHS_PER_BAND = 26;
constexpr int GLYPH_COUNT = 2 * GLYPHS_PER_BAND;
constexpr int GLYPH_BAND_STRIDE = GLYPH_WIDTH * GLYPHS_PER_BAND;
constexpr int GLYPH_BAND_SIZE = GLYPH_BAND_STRIDE * GLYPH_HEIGHT;
constexpr int GLYPH_FONT_SIZE = 2 * GLYPH_BAND_SIZE;
constexpr uint8_t GLYPH_GROUND_INDEX = 20;
constexpr uint8_t GLYPH_SHADOW_INDEX = 17;
constexpr uint8_t GLYPH_STROKE_BASE = 72;    // shades of block colour 5
constexpr uint8_t QUESTION_STROKE_BASE = 56; // shades of block colour 3

// GameOverCaption: one picture of 100 x 48 made of two words of 100 x 24,
// Game above Over, which the game-over sequence moves separately.
constexpr int CAPTION_WIDTH = 100;
constexpr int CAPTION_WORD_HEIGHT = 24;
constexpr int CAPTION_HEIGHT = 2 * CAPTION_WORD_HEIGHT;

// The two record panels, stored one after the other as one picture of
// 146 x 56: the NewRecordPanel (146 x 20) above the InitialsPanel (146 x 36).
constexpr int RECORD_PANEL_WIDTH = 146;
constexpr int NEW_RECORD_PANEL_HEIGHT = 20;
constexpr int INITIALS_PANEL_HEIGHT = 36;
constexpr int RECORD_PANELS_HEIGHT = NEW_RECORD_PANEL_HEIGHT + INITIALS_PANEL_HEIGHT;

// TitlePicture: 64000 pixels in screen layout, then its own 768-byte palette.
constexpr int TITLE_PIXELS = 320 * 200;
constexpr int TITLE_PICTURE_SIZE = TITLE_PIXELS + 768;

// The palette roles every background picture gives the indices the built-in
// artwork draws the frames of the caption and the record panels in, beside
// the outline, the block shades, the glyph ground and the glyph shadow above.
constexpr uint8_t RED_EDGE_INDEX = 12;
constexpr uint8_t YELLOW_LINE_INDEX = 14;
constexpr uint8_t WHITE_EDGE_INDEX = 15;
constexpr uint8_t FRAME_CORNER_INDEX = 19;
constexpr uint8_t INNER_LINE_INDEX = 23;
constexpr uint8_t DARK_INSERT_INDEX = 26;
constexpr uint8_t LIGHT_INSERT_INDEX = 27;

extern const uint8_t TileSheet[TILE_SHEET_SIZE];
extern const uint8_t GlyphFont[GLYPH_FONT_SIZE];
extern const uint8_t GameOverCaption[CAPTION_WIDTH * CAPTION_HEIGHT];
extern const uint8_t RecordPanels[RECORD_PANEL_WIDTH * RECORD_PANELS_HEIGHT];
inline const uint8_t* const NewRecordPanel = RecordPanels;
inline const uint8_t* const InitialsPanel =
    RecordPanels + RECORD_PANEL_WIDTH * NEW_RECORD_PANEL_HEIGHT;
extern const uint8_t TitlePicture[TITLE_PICTURE_SIZE];
