// The window's start: the config file, the command line's window options
// and the window backend. It is built into a module of its own, with SDL and
// the display libraries behind it, that the program loads only for a window;
// a headless run or a headless replay never maps any of them.
#pragma once

#include "app/options.h"
#include "machine/backend.h"

#include <string>
#include <vector>

// The module's one entry point, looked up by this name.
#define KAPLIX_OPEN_WINDOW_SYMBOL "kaplixOpenWindow"
using OpenWindowFunction = Backend* (*)(const Options& options, std::string& error);

// Called by main for a run in a window: loads the module from the first of
// the places that has it and opens the window, reporting the config file's
// warnings on stderr. nullptr, with the reason in error, when the module
// cannot be loaded or no window can be opened.
Backend* openWindow(const Options& options, const std::vector<std::string>& moduleDirectories,
                    std::string& error);
