// The score panel beside the well, drawn from gameState: the record holder's
// initials, the record, the score, the rows cleared and the level.
#pragma once

#include "state/screen_layout.h"

// Called by the rules after each change of the score, the rows or the
// level, and by the level screen.
void drawPanel();

// Where the glyph at position (from 0) of a panel field is drawn; for the
// initials entry too.
int fieldGlyphOffset(const PanelField& field, int position);
