// The fuzzers of the file loaders feed each input through a real file, so
// that the file services read it as they read the game's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes a fresh directory (in /dev/shm when there is one: nothing touches a
// disk) the player's and the only data directory, once per process, and
// writes the input there under the bare name. Returns the file's path.
std::string writeScratchFile(const char* name, const uint8_t* data, size_t size);
