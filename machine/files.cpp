// The game's files: bare 8.3 names, never a path. Reads look in the player's
// directory, then in the data directories; writes go to the player's
// directory through a temporary file that replaces the old one only once it
// is safely on disk, so a full disk or a crash never costs the old file.
// A replay's player files live in memory instead, and its saves go nowhere.

#include "machine/backend.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MAX_OPEN_FILES = 4;

// An open file in memory has no descriptor; it keeps the slot with this.
constexpr int IN_MEMORY = INT32_MAX;

struct OpenFile {
    int fd = -1;
    bool writing = false;
    bool failed = false;
    std::string path;                    // where the file lives
    std::string temporary;               // while writing: the new content, not yet in place
    const std::string* memory = nullptr; // a replay's player file, read from here
    size_t position = 0;
};

std::string playerDirectory = ".";
std::vector<std::string> dataDirectories;
OpenFile files[MAX_OPEN_FILES];
std::string lastError;
PlayerFileObserver playerFileObserver = nullptr;
bool playerFilesInMemory = false;
std::vector<PlayerFile> memoryFiles;

const std::string* memoryFile(const char* name) {
    for (const PlayerFile& file : memoryFiles)
        if (file.name == name)
            return &file.bytes;
    return nullptr;
}

void observePlayerFile(const char* name, int fd) {
    std::string bytes(PLAYER_FILE_LIMIT, '\0');
    ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    playerFileObserver(name, bytes);
}

// Up to eight letters, digits, '_' or '-', an optional dot and up to three
// more: nothing that could name another directory.
bool isBareName(const char* name) {
    int base = 0, extension = -1;
    for (const char* c = name; *c; c++) {
        if (*c == '.') {
            if (extension >= 0 || base == 0)
                return false;
            extension = 0;
        } else if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '_' || *c == '-') {
            if (extension >= 0 ? ++extension > 3 : ++base > 8)
                return false;
        } else {
            return false;
        }
    }
    return base > 0 && extension != 0;
}

FileHandle freeSlot() {
    for (int h = 0; h < MAX_OPEN_FILES; h++)
        if (files[h].fd < 0)
            return h;
    return -1;
}

OpenFile* fileOf(FileHandle handle) {
    if (handle < 0 || handle >= MAX_OPEN_FILES || files[handle].fd < 0)
        return nullptr;
    return &files[handle];
}

std::string joined(const std::string& directory, const char* name) {
    return directory + "/" + name;
}

// The shutdown saves in text mode, so the text screen shows why a save failed
// while the fatal exit flashes.
void reportSaveFailure(const std::string& path, const std::string& why) {
    std::string message = "cannot save " + path + ": " + why;
    std::fprintf(stderr, "kaplix: %s\n", message.c_str());
    printText(message.c_str());
}

void reportWriteFailure(const OpenFile& file, const char* what) {
    reportSaveFailure(file.path, std::string(what) + ": " + std::strerror(errno));
}

} // namespace

void setFileDirectory(const std::string& directory) {
    playerDirectory = directory;
}
void setDataDirectories(const std::vector<std::string>& directories) {
    dataDirectories = directories;
}

bool isDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ensureDirectory(const std::string& path) {
    if (isDirectory(path))
        return true;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !ensureDirectory(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && isDirectory(path));
}

std::string executableDirectory() {
    char path[4096];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    std::string executable(path, static_cast<size_t>(length));
    return executable.substr(0, executable.find_last_of('/'));
}

void setPlayerFileObserver(PlayerFileObserver observer) {
    playerFileObserver = observer;
}

void usePlayerFiles(const std::vector<PlayerFile>& playerFiles) {
    playerFilesInMemory = true;
    memoryFiles = playerFiles;
}

const char* lastFileError() {
    return lastError.c_str();
}

FileHandle openForReading(const char* name) {
    FileHandle handle = freeSlot();
    if (handle < 0 || !isBareName(name)) {
        lastError = handle < 0 ? "too many open files" : "not a plain file name";
        return -1;
    }
    std::vector<std::string> places = {playerDirectory};
    if (playerFilesInMemory) {
        if (const std::string* bytes = memoryFile(name)) {
            files[handle] = {IN_MEMORY, false, false, name, "", bytes, 0};
            return handle;
        }
        places.clear();
    }
    places.insert(places.end(), dataDirectories.begin(), dataDirectories.end());
    lastError = "not found in";
    for (const std::string& place : places)
        lastError += " " + place;
    for (const std::string& place : places) {
        std::string path = joined(place, name);
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                lastError = path + ": " + std::strerror(errno);
            continue;
        }
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            continue;
        }
        if (playerFileObserver && !playerFilesInMemory && &place == &places.front())
            observePlayerFile(name, fd);
        files[handle] = {fd, false, false, path, "", nullptr, 0};
        return handle;
    }
    return -1;
}

FileHandle createForWriting(const char* name) {
    OpenFile file;
    file.path = joined(playerDirectory, name);
    FileHandle handle = freeSlot();
    if (handle < 0 || !isBareName(name)) {
        reportSaveFailure(file.path, handle < 0 ? "too many open files" : "not a plain file name");
        return -1;
    }
    if (playerFilesInMemory) {
        file.fd = IN_MEMORY;
        file.writing = true;
        files[handle] = file;
        return handle;
    }
    // The player's directory is made only when something is first saved in it.
    if (!ensureDirectory(playerDirectory)) {
        reportWriteFailure(file, "cannot create its directory");
        return -1;
    }
    file.temporary = joined(playerDirectory, (std::string(".") + name + ".XXXXXX").c_str());
    file.fd = ::mkostemp(file.temporary.data(), O_CLOEXEC);
    if (file.fd < 0) {
        reportWriteFailure(file, "cannot create a file in its directory");
        return -1;
    }
    ::fchmod(file.fd, 0644);
    file.writing = true;
    files[handle] = file;
    return handle;
}

int readBytes(FileHandle handle, int count, void* destination) {
    OpenFile* file = fileOf(handle);
    if (!file || count <= 0)
        return 0;
    if (file->fd == IN_MEMORY) {
        if (!file->memory)
            return 0;
        size_t n = std::min(static_cast<size_t>(count), file->memory->size() - file->position);
        std::memcpy(destination, file->memory->data() + file->position, n);
        file->position += n;
        return static_cast<int>(n);
    }
    int done = 0;
    while (done < count) {
        ssize_t n = ::read(file->fd, static_cast<char*>(destination) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int>(n);
    }
    return done;
}

int writeBytes(FileHandle handle, int count, const void* source) {
    OpenFile* file = fileOf(handle);
    if (!file || count <= 0)
        return 0;
    if (file->fd == IN_MEMORY)
        return count;
    int done = 0;
    while (done < count) {
        ssize_t n = ::write(file->fd, static_cast<const char*>(source) + done, count - done);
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
    if (file->fd != IN_MEMORY)
        ::lseek(file->fd, offset, SEEK_SET);
    else if (file->memory)
        file->position = std::min(static_cast<size_t>(offset), file->memory->size());
}

bool closeFile(FileHandle handle) {
    OpenFile* file = fileOf(handle);
    if (!file)
        return false;
    bool stored = true;
    // A replay's save is thrown away whole, and counts as stored.
    bool onDisk = file->fd != IN_MEMORY;
    if (onDisk && file->writing) {
        if (!file->failed && ::fsync(file->fd) != 0) {
            reportWriteFailure(*file, "cannot flush it to disk");
            file->failed = true;
        }
        if (::close(file->fd) != 0 && !file->failed) {
            reportWriteFailure(*file, "cannot close it");
            file->failed = true;
        }
        if (!file->failed && ::rename(file->temporary.c_str(), file->path.c_str()) != 0) {
            reportWriteFailure(*file, "cannot put the new file in place");
            file->failed = true;
        }
        if (file->failed)
            ::unlink(file->temporary.c_str());
        stored = !file->failed;
    } else if (onDisk) {
        ::close(file->fd);
    }
    *file = OpenFile();
    return stored;
}
