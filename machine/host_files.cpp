// The host's files beneath the game's file services: regular files opened
// without ever waiting on a FIFO or a device and read whole, directories made
// on demand, and the temporary files of saves cut short.

#include "machine/host_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

FileStepHook stepHook = nullptr;
constexpr size_t TEMPORARY_RANDOM = sizeof TEMPORARY_SUFFIX - 2;

// ".KAPLIX.HIS.a1B2c3": what a save makes of a game file's name,
// which is in capitals, so that a player's own ".notes.abc123" is not taken
// for one.
bool isTemporaryName(const std::string& name) {
    size_t length = name.size();
    if (length < 2 + TEMPORARY_RANDOM + 1 || name[0] != '.' ||
        name[length - TEMPORARY_RANDOM - 1] != '.')
        return false;
    for (size_t i = length - TEMPORARY_RANDOM; i < length; i++)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    std::string original = name.substr(1, length - TEMPORARY_RANDOM - 2);
    for (char c : original)
        if (std::islower(static_cast<unsigned char>(c)))
            return false;
    return isBareName(original.c_str());
}

} // namespace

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

int openRegularFile(const std::string& path, bool& found, std::string& error) {
    found = false;
    int fd = stepFails(FileStep::Opening, path)
                 ? -1
                 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        error = path + ": " + std::strerror(errno);
        return -1;
    }
    found = true;
    int openError = errno;
    struct stat info;
    bool known = fd >= 0 ? ::fstat(fd, &info) == 0 : ::stat(path.c_str(), &info) == 0;
    if (known && !S_ISREG(info.st_mode)) {
        error = path + ": it is " + kindOf(info.st_mode) + ", not a regular file";
    } else if (fd < 0 || !known) {
        error = path + ": " + std::strerror(fd < 0 ? openError : errno);
    } else {
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool readAll(int fd, size_t limit, const std::string& path, std::string& bytes,
             std::string& error) {
    bytes.clear();
    char buffer[65536];
    while (bytes.size() <= limit) {
        size_t wanted = std::min(sizeof buffer, limit + 1 - bytes.size());
        ssize_t n = stepFails(FileStep::Reading, path) ? -1 : ::read(fd, buffer, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// A save still running holds a lock on its own temporary, so a second game
// started meanwhile leaves that one alone.
void removeLeftTemporaries(const std::string& place) {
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
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(directory);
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
