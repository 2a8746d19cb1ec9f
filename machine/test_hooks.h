// What only the tests of the machine's file services and of the fades use.
#pragma once

#include <cstdint>
#include <string>

// Called at each step of a read or a save with the path of the file (the old
// file's, for a save). Returning an errno makes a step that can fail (all but
// those that say "done") fail as if the system had refused it; the hook may
// also end the process there, as a kill would.
enum class FileStep {
    Opening,           // a file about to be opened for reading
    Reading,           // before each read of it
    Creating,          // a save about to create its temporary file
    Locking,           // done: the temporary file is there, not locked yet
    Created,           // done: the temporary file is there, empty and locked
    Writing,           // before each write into it
    Flushing,          // everything written, about to be flushed to disk
    Renaming,          // flushed, about to replace the old file
    CopyingIn,         // a file with other hard links: about to copy the new bytes into it
    FlushingDirectory, // in place, about to flush its directory so that the name lasts
    Renamed,           // done: the new file is in place, for good
};
using FileStepHook = int (*)(FileStep step, const std::string& path);
void setFileStepHook(FileStepHook hook); // nullptr: no faults

// Sees every palette upload as it happens.
using UploadObserver = void (*)(const uint8_t* palette);
void setUploadObserver(UploadObserver observer);
