// Where a save of a game file puts the new file and what the new file takes
// from the old: a save through a symbolic link replaces the file the link
// leads to, in that file's directory, so the link stays; the new file keeps
// the old one's mode and owner. Only machine/ includes this.
#pragma once

#include <string>

// The file that a save of path replaces: path itself, or the end of its chain
// of links, which need not exist yet (a link to nothing makes the save create
// the file it names). False, with the reason, for a loop of links or a link
// that cannot be read. Called by createForWriting and by the start-up
// clean-up, which looks where the saves go.
bool followLinks(const std::string& path, std::string& target, std::string& error);

// Called by createForWriting on the new temporary file: the mode and owner of
// the file at target, or those of a new game file when nothing is there. An
// owner this process may not give is left as the process's own.
void takeModeAndOwner(int fd, const std::string& target);
