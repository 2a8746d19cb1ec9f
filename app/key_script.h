// The headless key script: one event a line, "MS KEY [KEY ...]", the time in
// virtual milliseconds since the start (never decreasing), the keys arriving
// in that order at that moment; '#' starts a comment. The keys are named as
// machine/key_names.h names them.
#pragma once

#include "backends/headless/headless_backend.h"

#include <string>
#include <vector>

// Far beyond any run, and small enough to count in nanoseconds.
constexpr int64_t MAX_SCRIPT_MS = 1000000000000;

// The largest script read: about four million lines, far beyond any run.
constexpr size_t MAX_SCRIPT_BYTES = 64 << 20;

// False with a message naming the line when the script cannot be used. Only
// a regular file of at most MAX_SCRIPT_BYTES is read. The word "quit" stands
// for the window's close button (or a signal): the game ends as Q ends it.
bool loadKeyScript(const std::string& path, std::vector<ScriptedKey>& keys, std::string& error);
// The same for a script already in memory; name is what the messages call it,
// already escaped.
bool parseKeyScript(const std::string& text, const std::string& name,
                    std::vector<ScriptedKey>& keys, std::string& error);
