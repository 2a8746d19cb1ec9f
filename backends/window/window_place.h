// Where the window was at the last quit: its place and size out of
// fullscreen, and whether it was in fullscreen. Kept in a file of its own
// beside the config file, which the game never rewrites, as one line:
// "X,Y WxH windowed" or "X,Y WxH fullscreen".
#pragma once

#include <string>

struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool fullscreen = false;
};

// Called by the window backend at its start: false for text that is not
// one such line, or holds a size outside the window's limits.
bool parseWindowPlace(const std::string& text, WindowPlace& place);
// Called by the window backend at the quit, for the file.
std::string formatWindowPlace(const WindowPlace& place);
