// The game's files: bare 8.3 names, never a path. Reads look in the player's
// directory, then in the data directories; writes go to the player's
// directory through a temporary file that replaces the old one only once it
// is safely on disk, so a full disk or a crash never costs the old file; the
// directory is flushed after the rename, so a power cut cannot lose the new
// name either. A game file that is a link is saved where the link leads; one
// that other hard links share is written in place (linked_save.h).
//
// Only regular files are read, and they are opened without blocking, so a
// FIFO or a device in the place of a game file can never stall the game. A
// file that is there but cannot be read is never replaced by the same run:
// what could not be read might be a record worth more than this run's.
//
// A player's file is read whole as it is opened, so that a read error shows
// there and a recording sees the bytes the run read. The game's own data in
// the data directories (the pictures) is read as the game reads it, straight
// to where the bytes go, with no storage of its own to make.
//
// A replay's player files live in memory instead, and its saves go only there.

#include "machine/backend.h"
#include "machine/file_services.h"
#include "machine/host_files.h"
#include "machine/linked_save.h"
#include "machine/machine.h"
#include "machine/quoted.h"
#include "machine/save_place.h"
#include "machine/test_hooks.h"
#include "machine/word_wrap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int MAX_OPEN_FILES = 4;
// Far more than the game ever reads of a file (a picture is 64772 bytes):
// the rest of a larger file is never looked at.
constexpr size_t READ_LIMIT = 1 << 20;

struct OpenFile {
    bool open = false;
    bool writing = false;
    bool failed = false;
    std::string name;
    std::string path; // where the game looks for it
    // Reading a player's file: its bytes, all read at the open. Writing:
    // what was written.
    std::string bytes;
    size_t position = 0;
    // Reading the game's own data: the file, read at each of the game's
    // reads. Writing: the new content, not yet in place; a replay's save
    // goes only to its files in memory.
    int fd = -1;
    std::string temporary;
    std::string target; // the file replaced: path, or where its links lead
    int directory = -1; // the target's, flushed after the rename
    bool discarded = false;
};

std::string playerDirectory = ".";
std::vector<std::string> dataDirectories;
OpenFile files[MAX_OPEN_FILES];
// The storage of the last file closed, for the next one read whole: the
// player's files of a run then land in the same pages, which the kernel
// would otherwise make afresh for each of them.
std::string spareBytes;
std::string lastError;
bool lastFound = false;
// The names found in the player's directory that could not be read.
std::vector<std::string> keptAsTheyWere;
PlayerFileObserver playerFileObserver = nullptr;
FileRefresher fileRefresher = nullptr;
bool playerFilesInMemory = false;
std::vector<PlayerFile> memoryFiles;
// What this run last read of each player file or stored in it. A recording
// needs a reading only when it differs: anything else the replay knows.
std::vector<PlayerFile> knownFiles;

std::string* fileIn(std::vector<PlayerFile>& files, const std::string& name) {
    for (PlayerFile& file : files)
        if (file.name == name)
            return &file.bytes;
    return nullptr;
}

void putFileIn(std::vector<PlayerFile>& files, const std::string& name, const std::string& bytes) {
    if (std::string* held = fileIn(files, name))
        *held = bytes;
    else
        files.push_back({name, bytes});
}

const std::string* memoryFile(const char* name) {
    return fileIn(memoryFiles, name);
}

// The observer sees a reading of the player's directory unless this run
// already knew those bytes there.
void playerFileRead(const char* name, const std::string& bytes) {
    std::string seen = bytes.substr(0, PLAYER_FILE_LIMIT);
    const std::string* known = fileIn(knownFiles, name);
    if (playerFileObserver && (!known || *known != seen))
        playerFileObserver(name, seen);
    putFileIn(knownFiles, name, seen);
}

FileHandle freeSlot() {
    for (int h = 0; h < MAX_OPEN_FILES; h++)
        if (!files[h].open)
            return h;
    return -1;
}

OpenFile* fileOf(FileHandle handle) {
    if (handle < 0 || handle >= MAX_OPEN_FILES || !files[handle].open)
        return nullptr;
    return &files[handle];
}

std::string joined(const std::string& directory, const char* name) {
    return directory + "/" + name;
}

// The shutdown saves in text mode, so the text screen shows why a save failed
// while the fatal exit flashes; a long path must not cut the words around it.
void reportSaveFailure(const std::string& path, const std::string& why) {
    std::string message = "cannot save " + escaped(path) + ": " + why;
    std::fprintf(stderr, "kaplix: %s\n", message.c_str());
    printText(wrappedAtWords(message, TEXT_COLUMNS).c_str());
}

void reportWriteFailure(const OpenFile& file, const char* what) {
    reportSaveFailure(file.path, std::string(what) + ": " + std::strerror(errno));
}

// A read that fails is said once; the reads after it move nothing, and the
// close tells the game.
int readAtPosition(OpenFile& file, size_t count, void* destination) {
    size_t done = 0;
    while (!file.failed && done < count) {
        ssize_t n = stepFails(FileStep::Reading, file.path)
                        ? -1
                        : ::pread(file.fd, static_cast<char*>(destination) + done, count - done,
                                  static_cast<off_t>(file.position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            std::fprintf(stderr, "kaplix: cannot read %s: %s\n", escaped(file.path).c_str(),
                         std::strerror(errno));
            file.failed = true;
        }
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
        file.position += static_cast<size_t>(n);
    }
    return static_cast<int>(done);
}

} // namespace

void setFileDirectory(const std::string& directory) {
    playerDirectory = directory;
    keptAsTheyWere.clear();
    knownFiles.clear();
    // A replay leaves the player's directory alone altogether.
    if (!playerFilesInMemory)
        removeLeftTemporaries(playerDirectory);
}
void setDataDirectories(const std::vector<std::string>& directories) {
    dataDirectories = directories;
}
void setPlayerFileObserver(PlayerFileObserver observer) {
    playerFileObserver = observer;
}
void setFileRefresher(FileRefresher refresher) {
    fileRefresher = refresher;
}

void usePlayerFiles(const std::vector<PlayerFile>& playerFiles) {
    playerFilesInMemory = true;
    memoryFiles = playerFiles;
}

void updatePlayerFile(const PlayerFile& file) {
    putFileIn(memoryFiles, file.name, file.bytes);
}

const char* lastFileError() {
    return lastError.c_str();
}

bool lastOpenFoundTheFile() {
    return lastFound;
}

FileHandle openForReading(const char* name) {
    lastFound = false;
    FileHandle handle = freeSlot();
    if (handle < 0 || !isBareName(name)) {
        lastError = handle < 0 ? "too many open files" : "not a plain file name";
        return -1;
    }
    std::vector<std::string> places;
    if (playerFilesInMemory) {
        if (const std::string* bytes = memoryFile(name)) {
            OpenFile file;
            file.open = true;
            file.path = name;
            file.bytes = std::move(spareBytes);
            file.bytes = *bytes;
            files[handle] = std::move(file);
            return handle;
        }
    } else {
        if (fileRefresher)
            fileRefresher();
        places.push_back(playerDirectory);
    }
    bool playerPlaceFirst = !playerFilesInMemory;
    places.insert(places.end(), dataDirectories.begin(), dataDirectories.end());
    // The first place that has the name decides: a file there that cannot
    // be read is not made up for by another of the same name further on.
    for (size_t i = 0; i < places.size(); i++) {
        std::string path = joined(places[i], name);
        OpenFile file;
        bool found = false;
        size_t held = 0;
        int fd = openRegularFile(path, found, held, lastError);
        if (!found)
            continue;
        bool playerFile = i == 0 && playerPlaceFirst;
        bool opened = fd >= 0;
        if (opened && playerFile) {
            file.bytes = std::move(spareBytes);
            opened = readAll(fd, held, READ_LIMIT, path, file.bytes, lastError);
            ::close(fd);
            if (opened)
                playerFileRead(name, file.bytes);
        } else if (opened) {
            file.fd = fd;
        }
        if (opened) {
            file.open = true;
            file.path = path;
            files[handle] = std::move(file);
            return handle;
        }
        lastFound = true;
        if (playerFile)
            keptAsTheyWere.push_back(name);
        return -1;
    }
    lastError = "not found in";
    for (const std::string& place : places)
        lastError += " " + escaped(place);
    return -1;
}

FileHandle createForWriting(const char* name) {
    OpenFile file;
    file.name = name;
    file.path = joined(playerDirectory, name);
    FileHandle handle = freeSlot();
    if (handle < 0 || !isBareName(name)) {
        reportSaveFailure(file.path, handle < 0 ? "too many open files" : "not a plain file name");
        return -1;
    }
    if (playerFilesInMemory) {
        file.open = true;
        file.writing = true;
        file.discarded = true;
        files[handle] = file;
        return handle;
    }
    if (fileRefresher)
        fileRefresher();
    if (std::find(keptAsTheyWere.begin(), keptAsTheyWere.end(), name) != keptAsTheyWere.end()) {
        reportSaveFailure(file.path, "it could not be read at the start, so this run leaves it as "
                                     "it was");
        return -1;
    }
    // The player's directory is made only when something is first saved in it.
    if (!ensureDirectory(playerDirectory)) {
        reportWriteFailure(file, "cannot create its directory");
        return -1;
    }
    std::string error;
    if (!followLinks(file.path, file.target, error)) {
        reportSaveFailure(file.path, error);
        return -1;
    }
    std::string place = directoryOf(file.target);
    file.fd = createTemporary(place, name, file.path, file.temporary, error);
    if (file.fd < 0) {
        reportSaveFailure(file.path, error);
        return -1;
    }
    file.directory = ::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file.directory < 0) {
        reportWriteFailure(file, "cannot open its directory to flush it");
        ::unlink(file.temporary.c_str());
        ::close(file.fd);
        return -1;
    }
    takeModeAndOwner(file.fd, file.target);
    file.open = true;
    file.writing = true;
    files[handle] = file;
    stepFails(FileStep::Created, file.path);
    return handle;
}

int readBytes(FileHandle handle, int count, void* destination) {
    OpenFile* file = fileOf(handle);
    if (!file || file->writing || count <= 0)
        return 0;
    if (file->fd >= 0)
        return readAtPosition(*file, static_cast<size_t>(count), destination);
    if (file->position >= file->bytes.size())
        return 0;
    size_t done = std::min(static_cast<size_t>(count), file->bytes.size() - file->position);
    std::memcpy(destination, file->bytes.data() + file->position, done);
    file->position += done;
    return static_cast<int>(done);
}

int writeBytes(FileHandle handle, int count, const void* source) {
    OpenFile* file = fileOf(handle);
    if (!file || !file->writing || count <= 0)
        return 0;
    file->bytes.resize(std::max(file->bytes.size(), file->position + count));
    std::memcpy(file->bytes.data() + file->position, source, static_cast<size_t>(count));
    file->position += static_cast<size_t>(count);
    if (file->discarded)
        return count;
    int done = 0;
    while (done < count) {
        ssize_t n = stepFails(FileStep::Writing, file->path)
                        ? -1
                        : ::write(file->fd, static_cast<const char*>(source) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!file->failed)
                reportWriteFailure(*file, "write failed");
            file->failed = true;
            break;
        }
        done += static_cast<int>(n);
    }
    return done;
}

void seekFromStart(FileHandle handle, int32_t offset) {
    OpenFile* file = fileOf(handle);
    if (!file || offset < 0)
        return;
    if (file->writing && !file->discarded)
        ::lseek(file->fd, offset, SEEK_SET);
    file->position = static_cast<size_t>(offset);
}

namespace {

// The page's storage may refuse a save that is in place; so may a replay of
// a run whose storage did.
bool keptByTheMachine(const OpenFile& file) {
    if (keepPlayerFiles())
        return true;
    reportSaveFailure(file.path, "the browser refused it (any older copy stays)");
    return false;
}

// A file that other hard links share gets the new bytes in place, so that
// every link sees them; only when that fails is it replaced as any other.
bool savedInPlace(const OpenFile& file) {
    std::string why;
    switch (saveInPlace(file.fd, file.directory, file.temporary, file.target, file.path, why)) {
    case LinkedSave::InPlace:
        return true;
    case LinkedSave::Replaced:
        std::fprintf(stderr, "kaplix: %s: %s\n", escaped(file.path).c_str(), why.c_str());
        return true;
    case LinkedSave::Failed:
    case LinkedSave::Pending:
        break;
    }
    reportSaveFailure(file.path, why);
    return false;
}

} // namespace

// The temporary file is closed only once it is in place, so that it stays
// locked against the clean-up of a game started meanwhile; the flush has
// already reported any error that the close could.
bool closeFile(FileHandle handle) {
    OpenFile* file = fileOf(handle);
    if (!file)
        return false;
    bool stored = true;
    if (file->discarded) {
        stored = keptByTheMachine(*file);
        if (stored)
            updatePlayerFile({file->name, file->bytes});
    } else if (file->writing) {
        if (!file->failed &&
            (stepFails(FileStep::Flushing, file->path) || ::fsync(file->fd) != 0)) {
            reportWriteFailure(*file, "cannot flush it to disk");
            file->failed = true;
        }
        bool inPlace = !file->failed && hasOtherLinks(file->target);
        if (!file->failed &&
            (stepFails(FileStep::Renaming, file->path) ||
             (!inPlace && ::rename(file->temporary.c_str(), file->target.c_str()) != 0))) {
            reportWriteFailure(*file, "cannot put the new file in place");
            file->failed = true;
        }
        if (file->failed) {
            ::unlink(file->temporary.c_str());
        } else if (inPlace) {
            file->failed = !savedInPlace(*file);
        } else if (!flushDirectory(file->directory, file->path)) {
            reportWriteFailure(*file, "the new file is in place, but its directory cannot be "
                                      "flushed to disk");
            file->failed = true;
        }
        if (!file->failed && !keptByTheMachine(*file)) {
            file->failed = true;
        } else if (!file->failed) {
            putFileIn(knownFiles, file->name, file->bytes.substr(0, PLAYER_FILE_LIMIT));
            stepFails(FileStep::Renamed, file->path);
        }
        ::close(file->fd);
        ::close(file->directory);
        stored = !file->failed;
    } else if (file->fd >= 0) {
        ::close(file->fd);
        stored = !file->failed;
    }
    spareBytes = std::move(file->bytes);
    *file = OpenFile();
    return stored;
}
