// The screen of the current level behind a black display: its picture, the
// panel, the well as the Board holds it and the marks of the stored rows,
// ready to be faded in. Every new game and every level change draws it.
#pragma once

// Called by the flow at each new game and by raiseLevel. A picture that
// cannot be read ends the program by the fatal exit, after the saves.
void drawLevelScreen();
