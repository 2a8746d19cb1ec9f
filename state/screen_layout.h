// Where everything stands on the 320 x 200 screen, named once: the game draws
// there, the generators paint the pictures and the artwork to fit, and the
// picture check and the tests look there. Also the palette entries whose
// roles every picture keeps, since the built-in artwork draws with them.
#pragma once

#include "machine/machine.h"

#include <cstdint>

// A FrameBuffer offset.
constexpr int screenAt(int x, int y) {
    return SCREEN_WIDTH * y + x;
}

// A rectangle of the screen; right and bottom are the last pixels inside.
struct ScreenRect {
    int x, y, width, height;
    constexpr int right() const { return x + width - 1; }
    constexpr int bottom() const { return y + height - 1; }
    constexpr int offset() const { return screenAt(x, y); }
};

// The game screen ------------------------------------------------------------

// The well: 10 columns of 10 pixels and 20 rows of 9. Cell (column 1 to 10,
// row 1 to 20) stands at x 100 + 10 column, y 9 row: column 0 would be the
// left wall and row 0, the spawn row, lies above the well.
constexpr int CELL_WIDTH = 10;
constexpr int CELL_HEIGHT = 9;
constexpr ScreenRect WELL = {110, 9, 100, 180};
constexpr int CELL_ORIGIN_X = WELL.x - CELL_WIDTH;
constexpr int cellOffset(int column, int row) {
    return screenAt(CELL_ORIGIN_X + CELL_WIDTH * column, CELL_HEIGHT * row);
}
// The band of one well row, the whole width of the well.
constexpr int rowBandOffset(int row) {
    return cellOffset(1, row);
}
// Just below the last row: where a band that runs to the bottom of the well ends.
constexpr int WELL_BAND_END = screenAt(WELL.x, WELL.y + WELL.height);

// The frame round the well, with the grooves of the bonus marks down both
// walls; a mark is 2 x 3 pixels, slot 0 beside well row 20, each slot one
// well row above the last.
constexpr ScreenRect WELL_FRAME = {100, 2, 120, 196};
constexpr ScreenRect MARK_GROOVES[2] = {{104, WELL.y, 2, WELL.height},
                                        {214, WELL.y, 2, WELL.height}};
constexpr int MARK_WIDTH = 2;
constexpr int MARK_HEIGHT = 3;
constexpr int MARK_SLOTS = 20;
constexpr int MARK_SLOT_0_Y = 183;
constexpr int markY(int slot) {
    return MARK_SLOT_0_Y - CELL_HEIGHT * slot;
}

// The score panel at the left: its frame and light ground, and its fields of
// 9 x 14 glyphs, each with its caption below or beside it.
constexpr ScreenRect PANEL_FRAME = {8, 2, 93, 112};
constexpr ScreenRect PANEL_GROUND = {13, 7, 86, 102};
constexpr int PANEL_GLYPH_WIDTH = 9;
constexpr int PANEL_GLYPH_HEIGHT = 14;
struct PanelField {
    int x, y, glyphs;
    constexpr int offset() const { return screenAt(x, y); }
};
constexpr PanelField RECORD_INITIALS_FIELD = {17, 11, 3};
constexpr PanelField RECORD_SCORE_FIELD = {54, 11, 5};
constexpr PanelField SCORE_FIELD = {54, 38, 5};
constexpr PanelField ROWS_CLEARED_FIELD = {63, 65, 3};
constexpr PanelField LEVEL_FIELD = {72, 92, 1};
constexpr PanelField PANEL_FIELDS[] = {RECORD_INITIALS_FIELD, RECORD_SCORE_FIELD, SCORE_FIELD,
                                       ROWS_CLEARED_FIELD, LEVEL_FIELD};

// The game-over caption at rest fills the width of the well: Game at y 75
// to 98, Over below it to y 122.
constexpr ScreenRect CAPTION = {WELL.x, 75, WELL.width, 48};
constexpr int CAPTION_WORD_HEIGHT = CAPTION.height / 2;

// The two record panels at rest in the middle of the screen, the "new
// record" panel above the one with the initials box; the initials are typed
// at x 104, 113 and 122.
constexpr ScreenRect RECORD_PANELS = {87, 72, 146, 56};
constexpr int NEW_RECORD_PANEL_HEIGHT = 20;
constexpr int INITIALS_PANEL_HEIGHT = RECORD_PANELS.height - NEW_RECORD_PANEL_HEIGHT;
constexpr PanelField INITIALS_ENTRY_FIELD = {104, 103, 3};

// The title screen ----------------------------------------------------------

// The ten level buttons, 0 to 9 from the left, in the row under the logo.
constexpr int LEVEL_BUTTONS = 10;
constexpr int LEVEL_BUTTON_SIZE = 16;
constexpr ScreenRect LEVEL_BUTTON_ROW = {121, 168, LEVEL_BUTTONS* LEVEL_BUTTON_SIZE,
                                         LEVEL_BUTTON_SIZE};
constexpr int levelButtonX(int level) {
    return LEVEL_BUTTON_ROW.x + LEVEL_BUTTON_SIZE * level;
}
constexpr int LEVEL_LABEL_X = 40;
// The chosen level's button is marked by inverting the low four bits of its
// pixels: the title's greys are laid out so that this presses it in.
constexpr uint8_t LEVEL_MARK_XOR = 15;
// The option row: each label is followed by the square of its indicator,
// lit while the option is on.
constexpr int OPTION_ROW_Y = LEVEL_BUTTON_ROW.y + LEVEL_BUTTON_SIZE;
constexpr int OPTION_ROW_HEIGHT = 16;
constexpr int OPTION_LABEL_WIDTH = 80;
constexpr int QUICK_FADE_LABEL_X = 16;
constexpr int SMOOTH_LABEL_X = 112;
constexpr int QUICK_ERASE_LABEL_X = 208;
// The key that switches each option, as the title menu reads it (only the
// lower-case letters count); a click on the option's button in the window or
// the page presses it.
constexpr uint8_t QUICK_FADE_KEY = 'f';
constexpr uint8_t SMOOTH_KEY = 's';
constexpr uint8_t QUICK_ERASE_KEY = 'e';
// A button is its label and the square of the indicator after it.
constexpr int OPTION_BUTTON_WIDTH = OPTION_LABEL_WIDTH + OPTION_ROW_HEIGHT;
// The indicator sits in the middle of the square that ends the label.
constexpr int INDICATOR_SIZE = 4;
constexpr int INDICATOR_Y = OPTION_ROW_Y + (OPTION_ROW_HEIGHT - INDICATOR_SIZE) / 2;
constexpr int indicatorX(int labelX) {
    return labelX + OPTION_LABEL_WIDTH + (OPTION_ROW_HEIGHT - INDICATOR_SIZE) / 2;
}
// Entries of the title's palette: the bright red and the black of the text
// screen's colours.
constexpr uint8_t INDICATOR_ON_INDEX = 12;
constexpr uint8_t INDICATOR_OFF_INDEX = 0;

// Palette roles --------------------------------------------------------------

// Every background picture gives these entries the same role, so that the
// tiles, the glyphs, the caption, the panels and the marks look right on all
// of them.
constexpr uint8_t BLACK_INDEX = 0;
constexpr uint8_t OUTLINE_INDEX = 1;
constexpr uint8_t RED_EDGE_INDEX = 12;
constexpr uint8_t YELLOW_LINE_INDEX = 14;
constexpr uint8_t WHITE_EDGE_INDEX = 15;
constexpr uint8_t GLYPH_SHADOW_INDEX = 17;
constexpr uint8_t FRAME_CORNER_INDEX = 19;
constexpr uint8_t GLYPH_GROUND_INDEX = 20;
constexpr uint8_t INNER_LINE_INDEX = 23;
constexpr uint8_t DARK_INSERT_INDEX = 26;
constexpr uint8_t LIGHT_INSERT_INDEX = 27;
// Seven ramps of eight shades, one per block colour, dark to light.
constexpr uint8_t BLOCK_SHADES_BASE = 32;
constexpr int BLOCK_SHADES = 8;
constexpr int BLOCK_COLOURS = 7;
constexpr uint8_t BLOCK_SHADES_LAST = BLOCK_SHADES_BASE + BLOCK_SHADES * BLOCK_COLOURS - 1;
constexpr uint8_t blockShade(int colour, int shade) {
    return static_cast<uint8_t>(BLOCK_SHADES_BASE + BLOCK_SHADES * colour + shade);
}
// The digits and letters are stroked in the shades of block colour 5, the
// question mark of the initials entry in those of colour 3.
constexpr uint8_t GLYPH_STROKE_BASE = blockShade(5, 0);
constexpr uint8_t QUESTION_STROKE_BASE = blockShade(3, 0);

// The title's glow cycles through these entries, one step a refresh.
constexpr int TITLE_CYCLE_FIRST = 32;
constexpr int TITLE_CYCLE_ENTRIES = 96;
