/*
 * Fills a mkstemp file next to the target, then renames it into place, unlinking it on failure.
 */
#include "tools/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A new file's mode before the umask, as any program's output gets.
constexpr mode_t OUTPUT_MODE = 0666;

} // namespace

std::string replaceFile(const std::string& path, const std::string& bytes) {
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return std::strerror(errno);
    // The umask can only be read by setting it, so it is put back at once; 022 yields 0644, not
    // mkstemp's 0600.
    mode_t mask = umask(0);
    umask(mask);
    bool written = fchmod(fd, OUTPUT_MODE & ~mask) == 0;
    // write may take only part, so each pass resumes at done.
    for (size_t done = 0; written && done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        written = n > 0;
        done += written ? static_cast<size_t>(n) : 0;
    }
    int saved = errno;
    // close comes first, so the descriptor is released even after a failed write.
    written = close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        saved = written ? errno : saved;
        unlink(temporary.c_str());
        return std::strerror(saved);
    }
    return "";
}
