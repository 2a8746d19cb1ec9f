// The window's start: the config file, the command line's window options
// and the window backend. It is built into a module of its own, with SDL and
// the display libraries behind it, that the program loads only for a window;
// a headless run or a headless replay never maps any of them.
#pragma once

#include "app/options.h"
#include "machine/backend.h"

#include <string>
#include <vector>

// The module's entry point and the version of the program it was built
// with, looked up by these names: a module of another version is refused,
// since the records it is handed may differ.
constexpr const char* OPEN_WINDOW_SYMBOL = "kaplixOpenWindow";
constexpr const char* WINDOW_MODULE_VERSION_SYMBOL = "kaplixWindowModuleVersion";
using OpenWindowFunction = Backend* (*)(const Options& options, std::string& error);

// Called by main for a run in a window: loads the module of the given
// version from the first of the places that has it and opens the window,
// reporting the config file's warnings on stderr. nullptr, with the reason
// in error, when the module cannot be loaded or no window can be opened.
Backend* openWindow(const Options& options, const std::vector<std::string>& moduleDirectories,
                    const std::string& version, std::string& error);
