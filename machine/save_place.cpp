// Links followed by hand, because a save must know the file's own directory
// to put its temporary file beside it, and the new file must end up with the
// old one's permissions, which a rename would otherwise replace with the
// temporary file's.

#include "machine/save_place.h"

#include "machine/file_services.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as Linux follows in one path before it calls it a loop.
constexpr int LINKS_FOLLOWED = 40;
// A game file the game makes itself: the player may read it, anyone else
// too, as it has always been whatever the umask.
constexpr mode_t NEW_FILE_MODE = 0644;

} // namespace

bool followLinks(const std::string& path, std::string& target, std::string& error) {
    target = path;
    for (int followed = 0; followed <= LINKS_FOLLOWED; followed++) {
        struct stat info;
        // Anything else wrong with the place shows, with its reason, when
        // the save creates its file there.
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        char next[PATH_MAX];
        ssize_t length = ::readlink(target.c_str(), next, sizeof next);
        if (length < 0 || length == sizeof next) {
            error = "cannot read the link " + target + ": " +
                    std::strerror(length < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        std::string named(next, static_cast<size_t>(length));
        target = named[0] == '/' ? named : directoryOf(target) + "/" + named;
    }
    error = "its symbolic links go round in a loop (or through more than " +
            std::to_string(LINKS_FOLLOWED) + " links)";
    return false;
}

void takeModeAndOwner(int fd, const std::string& target) {
    struct stat old;
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
        ::fchmod(fd, NEW_FILE_MODE);
        return;
    }
    struct stat created;
    bool owned =
        ::fstat(fd, &created) == 0 && created.st_uid == old.st_uid && created.st_gid == old.st_gid;
    // Another owner is not ours to give unless we are root; the file is then
    // the player's, without the set-id bits meant for the old owner. A change
    // of owner clears those bits, so the mode comes last.
    owned = owned || ::fchown(fd, old.st_uid, old.st_gid) == 0;
    ::fchmod(fd, old.st_mode & (owned ? 07777 : 0777));
}
