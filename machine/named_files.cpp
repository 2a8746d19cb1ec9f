// The command line's files on the host: every open is non-blocking and
// checked with fstat before a byte moves, so that a FIFO, a terminal or a
// device is refused instead of waited on, emptied or read without end.

#include "machine/named_files.h"

#include "machine/file_services.h"
#include "machine/host_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As any program's new files: the umask takes off what the player wants off.
constexpr mode_t NEW_FILE_MODE = 0666;
// Names for the temporary of a replace, tried in turn until one is free.
constexpr int TEMPORARY_TRIES = 1000;
constexpr size_t READ_CHUNK = 65536;
// A process id has at most this many digits (Linux's largest is 4194304).
constexpr size_t PID_DIGITS = 10;

std::string notRegular(mode_t mode) {
    return std::string("it is ") + kindOf(mode) + ", not a regular file";
}

std::string nameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// Reading stops at limit and one byte more, enough to tell a file too large.
bool readUpTo(int fd, size_t limit, std::string& bytes, std::string& why) {
    bytes.clear();
    char buffer[READ_CHUNK];
    while (bytes.size() <= limit) {
        ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit + 1 - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

int openRegular(const std::string& path, bool& found, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    found = fd >= 0 || (errno != ENOENT && errno != ENOTDIR);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        why = notRegular(info.st_mode);
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

// The file a replace of path puts its bytes in: where its links lead, when
// it is there.
std::string replacedFile(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && ::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

// ".NAME." beside the file: a replace's temporary adds its process's id, a
// dash and a number.
std::string temporaryStem(const std::string& target) {
    return directoryOf(target) + "/." + nameOf(target) + ".";
}

// Exactly what a replace would leave (prefix, digits, '-', digits), with the
// process that made it: a player's own file that looks alike is not one.
bool replacementOf(const char* name, const std::string& prefix, pid_t& writer) {
    std::string rest = name;
    if (rest.compare(0, prefix.size(), prefix) != 0)
        return false;
    rest.erase(0, prefix.size());
    size_t dash = rest.find('-');
    auto digits = [](const std::string& text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string::npos || !digits(rest.substr(0, dash)) ||
        !digits(rest.substr(dash + 1)) || dash > PID_DIGITS)
        return false;
    writer = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    return writer > 0;
}

// A process that may not be signalled (another user's) is alive all the same.
bool isAlive(pid_t process) {
    return ::kill(process, 0) == 0 || errno != ESRCH;
}

} // namespace

bool placeOf(const std::string& path, FilePlace& place) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        place = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), ""};
        return true;
    }
    if (::stat(directoryOf(path).c_str(), &info) != 0)
        return false;
    place = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), nameOf(path)};
    return true;
}

bool readNamedFile(const std::string& path, size_t limit, std::string& bytes, bool& found,
                   std::string& why) {
    int fd = openRegular(path, found, why);
    if (fd < 0)
        return false;
    bool read = readUpTo(fd, limit, bytes, why);
    ::close(fd);
    if (read && bytes.size() > limit) {
        why = "it is larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    return read;
}

bool inspectOutput(const std::string& path, size_t headBytes, bool& found, std::string& head,
                   std::string& why) {
    head.clear();
    struct stat info;
    found = ::stat(path.c_str(), &info) == 0;
    if (!found)
        return true;
    if (!S_ISREG(info.st_mode)) {
        why = notRegular(info.st_mode);
        return false;
    }
    int fd = openRegular(path, found, why);
    if (fd < 0)
        return false;
    bool read = readUpTo(fd, headBytes, head, why);
    ::close(fd);
    head.resize(std::min(head.size(), headBytes));
    return read;
}

bool replaceFile(const std::string& path, const std::string& bytes, std::string& why) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        why = notRegular(info.st_mode);
        return false;
    }
    std::string target = replacedFile(path);
    std::string stem = temporaryStem(target) + std::to_string(::getpid());
    std::string temporary;
    int fd = -1;
    for (int i = 0; fd < 0 && i < TEMPORARY_TRIES; i++) {
        temporary = stem + "-" + std::to_string(i);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                    NEW_FILE_MODE);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool done = writeAll(fd, bytes, why);
    if (done && ::fsync(fd) != 0) {
        why = std::strerror(errno);
        done = false;
    }
    if (::close(fd) != 0 && done) {
        why = std::strerror(errno);
        done = false;
    }
    if (done && ::rename(temporary.c_str(), target.c_str()) != 0) {
        why = std::strerror(errno);
        done = false;
    }
    if (!done)
        ::unlink(temporary.c_str());
    return done;
}

void removeLeftReplacements(const std::string& path) {
    std::string stem = temporaryStem(replacedFile(path));
    std::string directory = directoryOf(stem), prefix = nameOf(stem);
    DIR* listing = ::opendir(directory.c_str());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        pid_t writer = 0;
        if (replacementOf(entry->d_name, prefix, writer) && !isAlive(writer))
            ::unlink((directory + "/" + entry->d_name).c_str());
    }
    ::closedir(listing);
}

bool createFile(const std::string& path, const std::string& bytes, bool& existed,
                std::string& why) {
    int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, NEW_FILE_MODE);
    existed = fd < 0 && errno == EEXIST;
    if (fd < 0) {
        why = std::strerror(errno);
        return existed;
    }
    bool done = writeAll(fd, bytes, why);
    if (::close(fd) != 0 && done) {
        why = std::strerror(errno);
        done = false;
    }
    if (!done)
        ::unlink(path.c_str());
    return done;
}

int openForWriting(const std::string& path, std::string& why) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        why = notRegular(info.st_mode);
        return -1;
    }
    // Should a FIFO take the place meanwhile, a non-blocking open refuses
    // it at once (ENXIO) or the fstat does; nothing waits for a reader.
    int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, NEW_FILE_MODE);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        why = notRegular(info.st_mode);
    } else if (::ftruncate(fd, 0) != 0) {
        why = std::strerror(errno);
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}
