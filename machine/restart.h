// Running the program again from its start, in the same process: for a
// replay's viewer who asks to see the run again. A fresh process is the only
// sure way to a fresh game: nothing of the run so far carries over.
#pragma once

// Called by main before anything registers an exit handler: keeps the
// command line for restartProgram, and sets its exit handler to run last.
void keepCommandLine(char** argv);

// Ends the process as an ordinary end does (the libraries' exit handlers run:
// the window is put away and its place kept), but without the game's end
// handler, and then runs the same executable with the kept command line.
// Without a kept command line the process just ends. If the executable
// cannot be run again, the process ends with a message and status 1.
[[noreturn]] void restartProgram();
// True from restartProgram on: an exit handler that hands something on to the
// program run again (the window its place) does so then.
bool restartUnderWay();
