// The files the command line names (a key script, the config file, a
// recording, the dumps), as the program reads and writes them: only regular
// files, never a wait on a FIFO or a device, every read bounded, and a file
// told by where it is rather than by how its path is spelt. The reasons given
// in why never name the path: the caller names the file, escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where a path leads: an existing file by its device and inode (links and
// other spellings of it lead to the same), a file not there yet by its
// directory's and its own name.
struct FilePlace {
    uint64_t device = 0;
    uint64_t inode = 0;
    std::string name; // empty for an existing file
    bool operator==(const FilePlace& other) const = default;
};
// False when neither the file nor its directory is there. For the app's
// check, at the start, that no output lands on a file the run reads.
bool placeOf(const std::string& path, FilePlace& place);

// Reads a regular file (or a link to one) of at most limit bytes whole: the
// key script, the config file, the recording replayed. found tells a file
// that is not there from one that cannot be read.
bool readNamedFile(const std::string& path, size_t limit, std::string& bytes, bool& found,
                   std::string& why);

// What a write to path would replace: found, and its first bytes (up to
// headBytes) in head, for the app to tell a recording or a dump from other
// files before the run starts. False when something is there that is not a
// regular file or that cannot be read.
bool inspectOutput(const std::string& path, size_t headBytes, bool& found, std::string& head,
                   std::string& why);

// Puts bytes at path all at once (the dumps, at the end of a run): written
// beside it, flushed to disk, then renamed over the old file (the one a link
// leads to), so that a failed write leaves the old file, or none, and never
// a part.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& why);
// A run killed while it wrote a dump leaves the temporary file beside it
// (".NAME.PID-N"): this removes those of path whose process is gone, never
// one that a running process may still be writing. Called by main at the
// start for each dump the run will write.
void removeLeftReplacements(const std::string& path);

// Makes path with bytes only when nothing is there yet (the config file's
// defaults); existed tells when something was, and nothing was written.
bool createFile(const std::string& path, const std::string& bytes, bool& existed, std::string& why);

// Opens path to be written from its start as a run goes (the recording): a
// new file, or a regular one emptied. The descriptor, or -1.
int openForWriting(const std::string& path, std::string& why);
