// The port's own settings, kept apart from the game's KAPLIX.CFG: the window,
// reduced flashing, the gamepad and the key bindings, in plain "key = value"
// lines with '#' comments. The command line overrides the file.
#pragma once

#include "app/options.h"
#include "backends/window/window_backend.h"

#include <string>
#include <vector>

// Reads the file into setup and returns a warning ("FILE:LINE: why") for each
// line it cannot use; the other lines still apply. A missing file is written
// with every setting at its default and a comment for each, for the player to
// edit.
std::vector<std::string> loadConfig(const std::string& path, WindowSetup& setup);

// The text of the file of defaults.
std::string defaultConfigText();

// The command line's window options, over what the file said. A size or a
// fullscreen asked for there wins over the window's kept place too.
void applyCommandLine(const Options& options, WindowSetup& setup);

// Where the window's place is kept between runs: beside the config file at
// path, never inside it.
std::string windowPlacePath(const std::string& configPath);
// Where the count of games started is kept for the title's hint, beside it too.
std::string hintsPath(const std::string& configPath);
