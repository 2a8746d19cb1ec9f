/*
 * Restarts by setting a flag and leaving through exit, whose handler then replaces the process
 * image.
 */
#include "machine/restart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char* SELF = "/proc/self/exe";
constexpr int STATUS_NOT_RESTARTED = 1;

char** keptArguments = nullptr;
bool restarting = false;

// Registered before every other exit handler, so run after all of them.
void startAgain() {
    if (!restarting || !keptArguments)
        return;
    execv(SELF, keptArguments);
    std::fprintf(stderr, "kaplix: cannot start again: %s\n", std::strerror(errno));
    std::fflush(stderr);
    // Calling exit again inside an exit handler is undefined, hence _exit and the flush by hand.
    _exit(STATUS_NOT_RESTARTED);
}

} // namespace

void keepCommandLine(char** argv) {
    if (!keptArguments)
        std::atexit(startAgain);
    // Only the pointer is kept, so the array must last until exit.
    keptArguments = argv;
}

void restartProgram() {
    restarting = true;
    std::fflush(nullptr);
    std::exit(0);
}

bool restartUnderWay() {
    return restarting;
}
