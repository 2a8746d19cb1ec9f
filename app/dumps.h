// What a run leaves behind for tests and replays: the game state as
// one JSON object and the screen in the layout of a background picture file.
#pragma once

#include "machine/run.h"

#include <string>

bool writeStateDump(const std::string& path, EndReason reason);
bool writeScreenDump(const std::string& path);
