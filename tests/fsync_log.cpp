// The C library's fsync is replaced for the whole test program: the code under
// test calls it by name, and the program's own definition comes first.

#include "tests/fsync_log.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace {

FsyncObserver observer = nullptr;

} // namespace

void setFsyncObserver(FsyncObserver newObserver) {
    observer = newObserver;
}

extern "C" int fsync(int fd) {
    struct stat flushed;
    if (observer && ::fstat(fd, &flushed) == 0)
        observer(flushed);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
