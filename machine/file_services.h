// Where the game's files are, as the app sets it up at the start (the files
// named on the command line are named_files.h's). The game itself opens its
// files through machine.h only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Files are created in the player's directory and looked up there first, then
// in the data directories in order (the pictures that come with the game).
// Setting the player's directory removes the temporary files that saves
// killed midway left in it and where its game files' links lead.
void setFileDirectory(const std::string& directory);
void setDataDirectories(const std::vector<std::string>& directories);
bool isDirectory(const std::string& path);
// Makes the directory and any missing parents; false, with errno set, when
// the path cannot be a directory.
bool ensureDirectory(const std::string& path);
// The directory that holds path ("." for a bare name): where a save's or a
// dump's temporary file goes, what is flushed once the new name is in place,
// and where the config file's neighbours are kept.
std::string directoryOf(const std::string& path);

// Recordings: sees the whole of each file the game opens in the player's
// directory (up to PLAYER_FILE_LIMIT bytes), as it is opened, unless the run
// last read or wrote just those bytes there.
constexpr int PLAYER_FILE_LIMIT = 65536;
using PlayerFileObserver = void (*)(const std::string& name, const std::string& bytes);
void setPlayerFileObserver(PlayerFileObserver observer);
// Replays: the player's directory is never touched; it seems to hold exactly
// these files, and saves go only to them. The data directories still serve
// the pictures.
struct PlayerFile {
    std::string name;
    std::string bytes;
};
void usePlayerFiles(const std::vector<PlayerFile>& files);
// Replays, at the point where the recorded run read this file as another game
// had changed it.
void updatePlayerFile(const PlayerFile& file);
