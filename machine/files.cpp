// The game's files: bare 8.3 names, never a path. Reads look in the player's
// directory, then in the data directories; writes go to the player's
// directory through a temporary file that replaces the old one only once it
// is safely on disk, so a full disk or a crash never costs the old file.

#include "machine/backend.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MAX_OPEN_FILES = 4;

struct OpenFile {
    int fd = -1;
    bool writing = false;
    bool failed = false;
    std::string path;      // where the file lives
    std::string temporary; // while writing: the new content, not yet in place
};

std::string playerDirectory = ".";
std::vector<std::string> dataDirectories;
OpenFile files[MAX_OPEN_FILES];
std::string lastError;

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
        files[handle] = {fd, false, false, path, ""};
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
    if (OpenFile* file = fileOf(handle))
        ::lseek(file->fd, offset, SEEK_SET);
}

bool closeFile(FileHandle handle) {
    OpenFile* file = fileOf(handle);
    if (!file)
        return false;
    bool stored = true;
    if (file->writing) {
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
        if (!file->failed && !keepPlayerFiles()) {
            reportSaveFailure(file->path, "the browser could not keep it; the one saved before "
                                          "is still there");
            file->failed = true;
        }
        if (file->failed)
            ::unlink(file->temporary.c_str());
        stored = !file->failed;
    } else {
        ::close(file->fd);
    }
    *file = OpenFile();
    return stored;
}
