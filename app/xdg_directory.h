// Where the freedesktop.org base directories put the program's files.
#pragma once

#include <string>

// The directory the variable (XDG_CONFIG_HOME, XDG_DATA_HOME) names when it
// is absolute, a relative one being ignored like an unset one; otherwise
// HOME/homeDefault (".config", ".local/share"); empty without a home. Called
// by the config file's and the game files' default paths.
std::string xdgDirectory(const char* variable, const char* homeDefault);

// $XDG_CONFIG_HOME/kaplix/kaplix.conf, or ~/.config/kaplix/kaplix.conf; empty
// without a home. Called by main (for the check that no output replaces it)
// and by the window's start, which reads it.
std::string defaultConfigPath();
