// The two record panels in the middle of the screen while the player types
// the initials of a new record: brought in by showRecordPanels, taken away by
// hideRecordPanels, which puts back exactly what lay under them. With Smooth
// on they slide, off they simply appear and vanish.
#pragma once

// The panels at rest: x 87 to 232, y 72 to 127; the initials go at x 104, 113
// and 122, y 103, inside the box of the lower panel.
constexpr int RECORD_PANELS_X = 87;
constexpr int RECORD_PANELS_Y = 72;

void showRecordPanels();
void hideRecordPanels();
