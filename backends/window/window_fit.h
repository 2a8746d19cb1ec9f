// The size the first window opens at, chosen against the usable area of the
// display it opens on (the screen less its panels and docks), so that its
// edges and menu rows are within the player's reach. Pure, for the tests.
#pragma once

// The picture's own 4:3 step: a window of a whole multiple of it shows each
// pixel as the same block of dots.
constexpr int FIT_STEP_WIDTH = 320;
constexpr int FIT_STEP_HEIGHT = 240;

struct WindowSize {
    int width = 0;
    int height = 0;
};

// Called by the window backend before it makes the window: the wanted size
// where it fits the usable area; else the largest whole multiple of 320x240
// within both, or, on a screen too small for one, as much of the usable area
// as the wanted size asks for (never below the window's minimum). shrunk
// says whether the wanted size was given up.
WindowSize fitWindow(WindowSize wanted, WindowSize usable, bool& shrunk);
