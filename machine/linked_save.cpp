// The order is what makes a save into a shared file safe: the new bytes are
// on disk under their whole name before the first byte of the old file is
// touched, and that name goes only once the old file holds the new bytes on
// disk. Whatever the moment of a crash, one of the two files is whole, and
// the start-up knows which by the name.

#include "machine/linked_save.h"

#include "machine/host_files.h"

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

constexpr size_t WHOLE_RANDOM = sizeof TEMPORARY_SUFFIX - 2;
constexpr size_t COPY_CHUNK = 4096;
// Only when the player removed the file meanwhile: the mode a game file is
// made with.
constexpr mode_t NEW_FILE_MODE = 0644;

// The whole of what fd holds, from its start.
bool readFrom(int fd, std::string& bytes) {
    bytes.clear();
    char chunk[COPY_CHUNK];
    for (;;) {
        ssize_t n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(chunk, static_cast<size_t>(n));
    }
}

// Overwrites target's bytes with those of fd and flushes them to disk.
bool copyInto(int fd, const std::string& target, const std::string& path, std::string& why) {
    std::string bytes;
    int out = -1;
    bool done = readFrom(fd, bytes) && !stepFails(FileStep::CopyingIn, path) &&
                (out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC,
                              NEW_FILE_MODE)) >= 0;
    done = done && writeAll(out, bytes, why);
    done = done && ::ftruncate(out, static_cast<off_t>(bytes.size())) == 0 && ::fsync(out) == 0;
    if (!done)
        why = std::strerror(errno);
    if (out >= 0)
        ::close(out);
    return done;
}

// ".KAPLIX.HIS.a1B2c3.whole", exactly.
bool isWholeName(const std::string& entry, const char* name) {
    std::string prefix = std::string(".") + name + ".";
    size_t suffix = sizeof WHOLE_SUFFIX - 1;
    return entry.size() == prefix.size() + WHOLE_RANDOM + suffix &&
           entry.compare(0, prefix.size(), prefix) == 0 &&
           entry.compare(entry.size() - suffix, suffix, WHOLE_SUFFIX) == 0 &&
           std::all_of(entry.begin() + static_cast<long>(prefix.size()),
                       entry.end() - static_cast<long>(suffix),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

struct LeftCopy {
    int fd;
    std::string path;
    timespec modified;
};

} // namespace

bool hasOtherLinks(const std::string& target) {
    struct stat info;
    return ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1;
}

LinkedSave saveInPlace(int fd, int directory, const std::string& temporary,
                       const std::string& target, const std::string& path, std::string& why) {
    std::string whole = temporary + WHOLE_SUFFIX;
    if (::rename(temporary.c_str(), whole.c_str()) != 0) {
        why = std::string("cannot name the new file whole: ") + std::strerror(errno);
        ::unlink(temporary.c_str());
        return LinkedSave::Failed;
    }
    if (!flushDirectory(directory, path)) {
        why = std::string("cannot flush its directory to disk: ") + std::strerror(errno);
        ::unlink(whole.c_str());
        return LinkedSave::Failed;
    }
    std::string copyWhy;
    if (copyInto(fd, target, path, copyWhy)) {
        // Should this removal not reach the disk, the next start copies the
        // same bytes in again.
        ::unlink(whole.c_str());
        return LinkedSave::InPlace;
    }
    // The old file may be cut short now: the new one takes its name.
    if (::rename(whole.c_str(), target.c_str()) == 0 && flushDirectory(directory, path)) {
        why = "it could not be written in place (" + copyWhy +
              "), so the new file replaced it and its other hard links keep the old one";
        return LinkedSave::Replaced;
    }
    why = "it could not be written in place (" + copyWhy + "); the new file is kept as " + whole +
          ", and the next start puts it in place";
    return LinkedSave::Pending;
}

void finishLeftCopies(const std::string& directory, const char* name, const std::string& target) {
    DIR* listing = ::opendir(directory.c_str());
    if (!listing)
        return;
    std::vector<LeftCopy> left;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isWholeName(entry->d_name, name))
            continue;
        std::string path = directory + "/" + entry->d_name;
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        struct stat info;
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, path))
            left.push_back({fd, path, info.st_mtim});
        else if (fd >= 0)
            ::close(fd);
    }
    ::closedir(listing);
    // Two saves cut short: the later one's bytes are the ones to keep.
    std::sort(left.begin(), left.end(), [](const LeftCopy& a, const LeftCopy& b) {
        return a.modified.tv_sec != b.modified.tv_sec ? a.modified.tv_sec < b.modified.tv_sec
                                                      : a.modified.tv_nsec < b.modified.tv_nsec;
    });
    for (const LeftCopy& copy : left) {
        std::string why;
        if (copyInto(copy.fd, target, target, why))
            ::unlink(copy.path.c_str());
        ::close(copy.fd);
    }
}
