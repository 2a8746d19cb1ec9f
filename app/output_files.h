// The files a run writes (the recording and the dumps), checked before
// anything is written. None may be a file the run reads, nor two of them the
// same file; each must be a regular file or not there yet; and a file already
// there is replaced only when it is empty or of the kind written there (a
// recording, a state dump, a screen dump), unless the player asks for it with
// --overwrite. Files are compared by where they are, not by how their paths
// are spelt, so that links and other spellings are caught.
#pragma once

#include <string>
#include <vector>

struct ReadFile {
    std::string path;
    const char* what; // as a message names it: "the key script"
};

enum class OutputKind { Recording, StateDump, ScreenDump };
struct OutputFile {
    std::string path;
    const char* option; // the option that names it: "--record"
    OutputKind kind;
};

// Called by main before any backend starts: false with the reason, the path
// escaped, in error.
bool checkOutputFiles(const std::vector<OutputFile>& outputs, const std::vector<ReadFile>& reads,
                      bool overwrite, std::string& error);
