// The end of the program after a file failure: the screen flickers red until
// a key is pressed, then the program ends with FATAL_EXIT_STATUS so that a
// launcher can tell.
#pragma once

constexpr int FATAL_EXIT_STATUS = 1;

// Called by the shutdown when a save fails and by the level screen when its
// picture cannot be read. The caller has already said on stderr which file
// failed and why, and saved what the shutdown saves.
[[noreturn]] void fatalExit();

// Set as fatalExit begins: a quit during its flash only ends it, since the
// saves are done. Also for the headless dump.
extern bool fatalExitTaken;
