// A replay runs in a fresh process (a fork, or a program started for it) and
// lasts a few milliseconds, so its first writes to memory are a large part of
// its cost: on a virtual machine each page fault costs microseconds. One
// madvise makes the pages a run will certainly write all at once. Where the
// kernel (before Linux 5.14) or the platform has no such call, the pages are
// made by their faults as before: nothing else changes.

#include "machine/page_prefault.h"

#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// The smallest page Linux has. Asking sysconf would itself touch two more
// pages of code; a machine with larger pages may refuse a start that is not
// on one of its pages, and then its pages are made by their faults.
constexpr uintptr_t PAGE_BYTES = 4096;

// The linker's marks around the program's zeroed globals.
extern "C" char __bss_start[];
extern "C" char _end[];
#endif

void prefaultRange(void* start, size_t count) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    uintptr_t from = reinterpret_cast<uintptr_t>(start) & ~(PAGE_BYTES - 1);
    uintptr_t to = reinterpret_cast<uintptr_t>(start) + count;
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)count;
#endif
}

void prefaultGlobals() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    prefaultRange(__bss_start, static_cast<size_t>(_end - __bss_start));
#endif
}
