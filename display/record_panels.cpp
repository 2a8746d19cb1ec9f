#include "display/record_panels.h"

#include "display/key_discard.h"
#include "display/palette.h"
#include "display/well.h"
#include "machine/machine.h"
#include "state/artwork.h"
#include "state/game_state.h"

#include <cstring>

namespace {

constexpr int WIDTH = RECORD_PANEL_WIDTH;
constexpr int TOP_HEIGHT = NEW_RECORD_PANEL_HEIGHT;
constexpr int BOTTOM_HEIGHT = INITIALS_PANEL_HEIGHT;
constexpr int BOTTOM_Y = RECORD_PANELS.y + TOP_HEIGHT;
constexpr int SLIDE_IN_STEP = 2;
constexpr int SLIDE_OUT_STEP = 3;
constexpr int LAST_SLIDE_OUT_ROW = SCREEN_HEIGHT - 2; // the slide-out never draws row 199
constexpr int PANEL_COLUMN_SAVE_AT = WELL_BACKGROUND_SIZE;

// The panel column of every screen row, as it was when the panels came.
uint8_t* const PanelColumnSave = WorkBuffer + PANEL_COLUMN_SAVE_AT;
static_assert(PANEL_COLUMN_SAVE_AT + WIDTH * SCREEN_HEIGHT <= WORK_BUFFER_SIZE);

// What lies under the panels at rest: the upper window (first 20 rows) and
// the lower window (last 36), which move with the panels as they slide in.
uint8_t PanelSave[WIDTH * RECORD_PANELS_HEIGHT];
uint8_t* const upperWindow = PanelSave;
uint8_t* const lowerWindow = PanelSave + WIDTH * TOP_HEIGHT;

uint8_t* screenRow(int y) {
    return FrameBuffer + SCREEN_WIDTH * y + RECORD_PANELS.x;
}
bool onScreen(int y) {
    return y >= 0 && y < SCREEN_HEIGHT;
}

void copyRow(uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, WIDTH);
}

void drawPanelRows(const uint8_t* panel, int rows, int top, int lastY) {
    for (int i = 0; i < rows; i++)
        if (top + i >= 0 && top + i <= lastY)
            copyRow(screenRow(top + i), panel + WIDTH * i);
}

// The upper window takes in, two rows at a time, the screen just below the
// sliding panel before the panel covers it, and gives back the rows it leaves.
void slideNewRecordPanelDown() {
    for (int p = -TOP_HEIGHT;; p += SLIDE_IN_STEP) {
        drawPanelRows(NewRecordPanel, TOP_HEIGHT, p, SCREEN_HEIGHT - 1);
        waitWholeRetrace();
        if (p == RECORD_PANELS.y)
            return;
        if (p >= -SLIDE_IN_STEP)
            discardOneKey();
        for (int i = 0; i < SLIDE_IN_STEP; i++)
            if (onScreen(p + i))
                copyRow(screenRow(p + i), upperWindow + WIDTH * i);
        std::memmove(upperWindow, upperWindow + WIDTH * SLIDE_IN_STEP,
                     WIDTH * (TOP_HEIGHT - SLIDE_IN_STEP));
        for (int i = 0; i < SLIDE_IN_STEP; i++)
            if (onScreen(p + TOP_HEIGHT + i))
                copyRow(upperWindow + WIDTH * (TOP_HEIGHT - SLIDE_IN_STEP + i),
                        screenRow(p + TOP_HEIGHT + i));
    }
}

// The same from below: the lower window holds the screen just above the
// rising panel.
void slideInitialsPanelUp() {
    for (int q = SCREEN_HEIGHT;; q -= SLIDE_IN_STEP) {
        drawPanelRows(InitialsPanel, BOTTOM_HEIGHT, q, SCREEN_HEIGHT - 1);
        waitWholeRetrace();
        if (q == BOTTOM_Y)
            return;
        discardOneKey();
        for (int i = BOTTOM_HEIGHT - SLIDE_IN_STEP; i < BOTTOM_HEIGHT; i++)
            if (onScreen(q + i))
                copyRow(screenRow(q + i), lowerWindow + WIDTH * i);
        std::memmove(lowerWindow + WIDTH * SLIDE_IN_STEP, lowerWindow,
                     WIDTH * (BOTTOM_HEIGHT - SLIDE_IN_STEP));
        for (int i = 0; i < SLIDE_IN_STEP; i++)
            if (onScreen(q - SLIDE_IN_STEP + i))
                copyRow(lowerWindow + WIDTH * i, screenRow(q - SLIDE_IN_STEP + i));
    }
}

} // namespace

void showRecordPanels() {
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        copyRow(PanelColumnSave + WIDTH * y, screenRow(y));
    if (optionFlags.smoothOff) {
        for (int i = 0; i < RECORD_PANELS_HEIGHT; i++)
            copyRow(PanelSave + WIDTH * i, screenRow(RECORD_PANELS.y + i));
        drawPanelRows(RecordPanels, RECORD_PANELS_HEIGHT, RECORD_PANELS.y, SCREEN_HEIGHT - 1);
        return;
    }
    slideNewRecordPanelDown();
    slideInitialsPanelUp();
}

// The slide-out draws the panels afresh from the artwork, so the initials
// typed into the box vanish in its first frame. No key is read.
void hideRecordPanels() {
    if (optionFlags.smoothOff) {
        for (int i = 0; i < RECORD_PANELS_HEIGHT; i++)
            copyRow(screenRow(RECORD_PANELS.y + i), PanelSave + WIDTH * i);
        return;
    }
    for (int p = RECORD_PANELS.y; p <= LAST_SLIDE_OUT_ROW; p += SLIDE_OUT_STEP) {
        drawPanelRows(RecordPanels, RECORD_PANELS_HEIGHT, p, LAST_SLIDE_OUT_ROW);
        waitWholeRetrace();
        for (int i = 0; i < SLIDE_OUT_STEP; i++)
            if (onScreen(p + i))
                copyRow(screenRow(p + i), PanelColumnSave + WIDTH * (p + i));
    }
}
