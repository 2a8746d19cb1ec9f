/*
 * Clears the panels to ground as one block, RECORD_PANELS_HEIGHT rows deep.
 */
#include "tools/artwork/record_panels.h"

#include "files/artwork.h"

#include <cstring>

void paintRecordPanels(uint8_t* panels) {
    std::memset(panels, GLYPH_GROUND_INDEX, RECORD_PANEL_WIDTH * RECORD_PANELS_HEIGHT);
}
