// The whole run: initialisation, the start-up that ends in the title menu, the
// loop of piece turns and what each result leads to, and the shutdown that
// writes the settings and record files only when they changed.
#pragma once

#include "flow/piece_turn.h"

void initialiseGlobals();
bool startUp();
bool handleTurnResult(TurnResult result);
void shutDown();
// The machine's quit handler: a closed window, a closed page or a signal
// leaves the game the way Q does; during the fatal flash, whose saves are
// done, it only cuts the flash short.
[[noreturn]] void quitGame();
// The machine's store handler: a page hidden or left stores what the shutdown
// would save, and the game goes on where it was.
void storeGame();

// The main flow: runs until the player leaves, then ends the program.
[[noreturn]] void runGame();
