// Code the program maps only when a run needs it: the window and what it
// links (SDL and the display libraries), so that a headless run never loads
// them. Called by the app's start of a window.
#pragma once

#include <string>

// Loads the shared object at path for good (its exit handlers may live in
// it). nullptr when there is none (found false) or when it cannot be loaded
// (error says why).
void* openModule(const std::string& path, bool& found, std::string& error);
// The address of a symbol the module exports, or nullptr.
void* moduleSymbol(void* module, const char* name);
