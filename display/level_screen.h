// The two halves of drawing a level's screen around its picture, which the
// rules load in between: the display made black first, so that the load is
// never seen, and the well drawn on the picture last.
#pragma once

// Called by the level screen before it loads the picture.
void blackOutDisplay();

// Called by the level screen after the picture and the panel: the well as
// the Board holds it, on the picture's walls, and the marks of the stored
// rows, which the picture has covered.
void drawWellAndMarks();
