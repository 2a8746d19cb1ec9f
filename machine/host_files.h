// The host's files as the file services (files.cpp) and the program's own
// checks of the files it is given need them. Only machine/ includes this.
#pragma once

#include "machine/test_hooks.h"

#include <cstddef>
#include <string>
#include <sys/stat.h>

// What mkstemp replaces with six letters or digits, after a save's
// ".NAME" temporary.
constexpr char TEMPORARY_SUFFIX[] = ".XXXXXX";

// Called by the file services once a saved file is in place: the backend
// makes the player's files last (false when it could not).
bool keepPlayerFiles();

// True, with errno set, when a test makes this step fail (setFileStepHook).
bool stepFails(FileStep step, const std::string& path);

// The file open at fd still has this name: no clean-up removed it meanwhile.
bool stillNamed(int fd, const std::string& path);

// Up to eight letters, digits, '_' or '-', an optional dot and up to three
// more: nothing that could name another directory.
bool isBareName(const char* name);

// "a directory", "a FIFO", ...: for the messages about files that are not
// regular.
const char* kindOf(mode_t mode);

// Opens a regular file (or a link to one) for reading without ever waiting.
// found tells a file that is not there from one that is there but cannot be
// read; error says why in the second case only; held is the size the file
// tells as it is opened. The descriptor, or -1.
int openRegularFile(const std::string& path, bool& found, size_t& held, std::string& error);

// Reads to the end, or to limit bytes and one more so that a caller can tell
// a file too large; held is what openRegularFile told.
bool readAll(int fd, size_t held, size_t limit, const std::string& path, std::string& bytes,
             std::string& error);
// Writes every byte at the descriptor's place, through short writes and
// signals; false with the reason in why.
bool writeAll(int fd, const std::string& bytes, std::string& why);
// Flushes a saved name's directory (open at directory) to disk, the step
// going to the hook with path; true where the file system cannot flush one.
bool flushDirectory(int directory, const std::string& path);

// Makes the temporary file of a save of the game file name beside the file
// it replaces (in directory), locked for as long as the descriptor is open so
// that no start-up clean-up removes it; the steps go to the hook with path.
// The descriptor, or -1 with the reason in error. Called by createForWriting.
int createTemporary(const std::string& directory, const char* name, const std::string& path,
                    std::string& temporary, std::string& error);

// A save killed between its create and its rename leaves its temporary file
// in place; this removes those that no running save holds, in the player's
// directory and wherever its game files' links lead. Nothing else is ever
// removed. A save into a file with other hard links that was killed while
// it copied the new bytes in is finished first (linked_save.h). Called when
// the player's directory is set.
void removeLeftTemporaries(const std::string& place);
