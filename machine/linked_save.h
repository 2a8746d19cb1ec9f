// Saves into a game file that other hard links share. A rename would give
// the name a new file and leave the other links with the old bytes, so the
// new bytes are copied into the file itself instead; the new file, flushed
// and renamed to its "whole" name beside it first, stays until the copy is
// on disk, and a start after a save cut short finishes the copy from it.
// Only machine/ includes this.
#pragma once

#include <string>

// What ".KAPLIX.HIS.a1B2c3" is renamed to once it is whole and flushed.
constexpr char WHOLE_SUFFIX[] = ".whole";

// Whether a save of target must go in place: a regular file with more than
// one hard link. Called by closeFile.
bool hasOtherLinks(const std::string& target);

enum class LinkedSave {
    InPlace,  // every link has the new bytes
    Replaced, // copying in failed: the new file was renamed over the name, and
              // the other links keep the old bytes (why says so)
    Failed,   // nothing changed (the new file is gone)
    Pending,  // neither the copy nor the rename worked: the whole new file is
              // kept beside the old one for the next start to copy in
};
// Called by closeFile on the flushed temporary file of a save of path, whose
// descriptor fd still holds its lock, with the directory's descriptor for
// the flushes. why says what went wrong for all but InPlace.
LinkedSave saveInPlace(int fd, int directory, const std::string& temporary,
                       const std::string& target, const std::string& path, std::string& why);

// Copies each whole new file that no running save holds into the file it was
// for (the game file name in directory leads to target) and removes it. For
// the start-up clean-up (removeLeftTemporaries).
void finishLeftCopies(const std::string& directory, const char* name, const std::string& target);
