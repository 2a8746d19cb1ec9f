// What a run leaves behind for tests and replays: the game state as
// one JSON object and the screen in the layout of a background picture file.
#pragma once

#include "machine/run.h"

#include <cstddef>
#include <string>

// Called by the end handler. Each dump is put in place whole or not at all:
// false, with the reason in why, when it could not be.
bool writeStateDump(const std::string& path, EndReason reason, std::string& why);
bool writeScreenDump(const std::string& path, std::string& why);

// Whether the first DUMP_MARK_BYTES of a file (or all it holds, if fewer)
// are those of a dump of that kind, for the check that a dump replaces only
// a dump.
constexpr size_t DUMP_MARK_BYTES = 16;
bool startsAsStateDump(const std::string& head);
bool startsAsScreenDump(const std::string& head);
