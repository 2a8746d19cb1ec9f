// The host's files beneath the game's file services: regular files opened
// without ever waiting on a FIFO or a device and read whole, directories made
// on demand, and the temporary files of saves cut short.

#include "machine/host_files.h"
#include "machine/file_services.h"
#include "machine/page_prefault.h"

#include "machine/linked_save.h"
#include "machine/quoted.h"
#include "machine/save_place.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

FileStepHook stepHook = nullptr;
constexpr size_t TEMPORARY_RANDOM = sizeof TEMPORARY_SUFFIX - 2;
// The only files the game saves (files/settings.cpp), so the only ones whose
// temporary files the clean-up knows.
const char* const SAVED_FILES[] = {"KAPLIX.CFG", "KAPLIX.HIS"};
// A save's temporary that another game's clean-up took between its creation
// and its lock is made again, so many times at most.
constexpr int TEMPORARY_ATTEMPTS = 4;
// The least a read of a whole file asks for, whatever its size said.
constexpr size_t MIN_READ_STEP = 4096;

// Room for size bytes, the first have kept. Storage handed on from the last
// file read is already made, and its old bytes are read over rather than
// zeroed first; only new storage is made, all at once.
void makeRoom(std::string& bytes, size_t have, size_t size) {
    if (size > bytes.capacity()) {
        bytes.resize(have);
        bytes.reserve(size);
        prefaultRange(bytes.data() + have, size - have);
    }
    bytes.resize(size);
}

// ".KAPLIX.HIS.a1B2c3": what a save of a game file leaves, exactly, so that
// a player's own files in the same folder are never taken for one.
bool isTemporaryName(const std::string& name) {
    for (const char* saved : SAVED_FILES) {
        std::string prefix = std::string(".") + saved + ".";
        if (name.size() == prefix.size() + TEMPORARY_RANDOM &&
            name.compare(0, prefix.size(), prefix) == 0)
            return std::all_of(
                name.begin() + static_cast<long>(prefix.size()), name.end(),
                [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    }
    return false;
}

void removeTemporariesIn(const std::string& place) {
    DIR* directory = ::opendir(place.c_str());
    if (!directory)
        return;
    while (const dirent* entry = ::readdir(directory)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        std::string path = place + "/" + entry->d_name;
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        // The name is checked again once locked: a save may have renamed
        // the file away before the lock was ours.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, path))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(directory);
}

} // namespace

bool stillNamed(int fd, const std::string& path) {
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void setFileStepHook(FileStepHook hook) {
    stepHook = hook;
}

bool stepFails(FileStep step, const std::string& path) {
    int error = stepHook ? stepHook(step, path) : 0;
    if (error != 0)
        errno = error;
    return error != 0;
}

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

const char* kindOf(mode_t mode) {
    return S_ISDIR(mode)    ? "a directory"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISSOCK(mode) ? "a socket"
                            : "not a regular file";
}

int openRegularFile(const std::string& path, bool& found, size_t& held, std::string& error) {
    found = false;
    held = 0;
    int fd = stepFails(FileStep::Opening, path)
                 ? -1
                 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Most places looked in do not have the name; the caller says where it
    // looked, so nothing here is spent on saying why.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return -1;
    found = true;
    int openError = errno;
    struct stat info;
    bool known = fd >= 0 ? ::fstat(fd, &info) == 0 : ::stat(path.c_str(), &info) == 0;
    if (known && !S_ISREG(info.st_mode)) {
        error = escaped(path) + ": it is " + kindOf(info.st_mode) + ", not a regular file";
    } else if (fd < 0 || !known) {
        error = escaped(path) + ": " + std::strerror(fd < 0 ? openError : errno);
    } else {
        held = info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool readAll(int fd, size_t held, size_t limit, const std::string& path, std::string& bytes,
             std::string& error) {
    // Straight into the string, sized by what the file held at its open: a
    // picture costs one read of its bytes, no copy and no pages beyond its
    // own. A read that comes short once the file's size is in ends it; a file
    // that grows meanwhile, or one that tells no size (as /proc's do), is read
    // on in doubling steps to the end.
    size_t step = std::min(std::max(held + 1, MIN_READ_STEP), limit + 1);
    size_t have = 0;
    makeRoom(bytes, have, step);
    while (have <= limit) {
        if (have == bytes.size())
            makeRoom(bytes, have, std::min(have * 2, limit + 1));
        size_t asked = bytes.size() - have;
        ssize_t n =
            stepFails(FileStep::Reading, path) ? -1 : ::read(fd, bytes.data() + have, asked);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.resize(have);
            error = escaped(path) + ": " + std::strerror(errno);
            return false;
        }
        have += static_cast<size_t>(n);
        if (n == 0 || (static_cast<size_t>(n) < asked && held > 0 && have >= held))
            break;
    }
    bytes.resize(have);
    return true;
}

bool writeAll(int fd, const std::string& bytes, std::string& why) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A file system that cannot flush a directory says so with EINVAL: there is
// nothing more to do for the name there.
bool flushDirectory(int directory, const std::string& path) {
    return (!stepFails(FileStep::FlushingDirectory, path) && ::fsync(directory) == 0) ||
           errno == EINVAL;
}

// A save holds the lock on its temporary file from its creation to its
// rename; a lock cannot be taken in the same step as the create, so the save
// checks after locking that the file still has its name, and makes another
// if a clean-up took it meanwhile.
int createTemporary(const std::string& directory, const char* name, const std::string& path,
                    std::string& temporary, std::string& error) {
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS; attempt++) {
        temporary = directory + "/." + name + TEMPORARY_SUFFIX;
        int fd = stepFails(FileStep::Creating, path) ? -1 : ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            error = std::string("cannot create a file in its directory: ") + std::strerror(errno);
            return -1;
        }
        stepFails(FileStep::Locking, path);
        // Where the file system refuses locks, the clean-up's lock fails
        // as well, and it leaves every temporary file there alone.
        ::flock(fd, LOCK_EX);
        if (stillNamed(fd, temporary))
            return fd;
        ::close(fd);
    }
    error = "another game's start-up removed its new file each time it was made";
    return -1;
}

void removeLeftTemporaries(const std::string& place) {
    std::vector<std::string> places = {place};
    for (const char* saved : SAVED_FILES) {
        std::string target, error;
        if (!followLinks(place + "/" + saved, target, error))
            continue;
        finishLeftCopies(directoryOf(target), saved, target);
        if (std::find(places.begin(), places.end(), directoryOf(target)) == places.end())
            places.push_back(directoryOf(target));
    }
    for (const std::string& directory : places)
        removeTemporariesIn(directory);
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

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string executableDirectory() {
    char path[4096];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    std::string executable(path, static_cast<size_t>(length));
    return executable.substr(0, executable.find_last_of('/'));
}
