// The title screen, where the start level and the three options are chosen.
// It leaves the choices in level and the OptionFlags; the result says which
// key ended it. The glow of the title cycles through the palette entries
// TITLE_CYCLE_FIRST on, one step a refresh: entry k takes the colour of entry
// k - 1, the first that of the last.
#pragma once

enum class MenuResult {
    Enter, // start a game at the chosen level
    Esc,   // leave the program
};

MenuResult titleMenu();
