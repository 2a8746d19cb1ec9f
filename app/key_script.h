// The headless key script: one event a line, "MS KEY [KEY ...]", the time in
// virtual milliseconds since the start (never decreasing), the keys arriving
// in that order at that moment; '#' starts a comment. The keys are named as
// machine/key_names.h names them.
#pragma once

#include "machine/backend.h"

#include <string>
#include <vector>

// Far beyond any run, and small enough to count in nanoseconds.
constexpr int64_t MAX_SCRIPT_MS = 1000000000000;

// False with a message naming the line when the script cannot be used.
bool loadKeyScript(const std::string& path, std::vector<ScriptedKey>& keys, std::string& error);
