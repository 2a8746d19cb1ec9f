// Scratch directories for the tests' files, kept apart from the game's code
// so that every test program can share them, the window's included.
#pragma once

#include <string>

// A fresh temporary directory, removed when the test process ends.
std::string temporaryDirectory();
