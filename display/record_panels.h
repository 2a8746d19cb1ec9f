// The two record panels in the middle of the screen while the player types
// the initials of a new record: brought in by showRecordPanels, taken away by
// hideRecordPanels, which puts back exactly what lay under them. With Smooth
// on they slide, off they simply appear and vanish.
// Where they rest is RECORD_PANELS of the screen layout.
#pragma once

void showRecordPanels();
void hideRecordPanels();
