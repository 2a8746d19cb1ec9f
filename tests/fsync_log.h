// Every fsync of the test process is seen here on its way to the system, so
// that a test can tell what a save flushed to disk and in what order with the
// save's own steps.
#pragma once

#include <sys/stat.h>

// Sees the file or directory of each fsync, before it is flushed.
using FsyncObserver = void (*)(const struct stat& flushed);
void setFsyncObserver(FsyncObserver observer); // nullptr: none
