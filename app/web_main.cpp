// The kaplix page's program: starts the browser backend with the files in the
// page's storage and the pictures that came with the page, and leaves the
// dumps where the page's test hook reads them.
//
// The page passes "--time-of-day S" when its address asks for a fixed start.

#include "app/dumps.h"
#include "app/options.h"
#include "flow/main_loop.h"
#include "machine/backend.h"

#include <emscripten.h>

#include <cstdio>
#include <fstream>

namespace {

// Mounted by browser_backend.js: the first kept in IndexedDB, the second
// filled from the page's data package.
constexpr const char* PLAYER_DIRECTORY = "/kaplix";
constexpr const char* PICTURE_DIRECTORY = "/pictures";
// Where the page reads what the dump options would write.
constexpr const char* STATE_DUMP = "/tmp/state.json";
constexpr const char* SCREEN_DUMP = "/tmp/screen.kpx";
constexpr const char* KEY_SCRIPT = "/tmp/keys.txt";

void writeDumps(EndReason reason) {
    writeStateDump(STATE_DUMP, reason);
    writeScreenDump(SCREEN_DUMP);
    std::ofstream(KEY_SCRIPT) << browserKeyScript();
}

void quitGame() {
    shutDown();
    exitProgram(0);
}

} // namespace

// The page's test hook: the run so far as a headless run ending now would
// leave it.
extern "C" EMSCRIPTEN_KEEPALIVE void kaplix_dump() {
    writeDumps(EndReason::EndTime);
}

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kaplix: %s\n", error.c_str());
        return 2;
    }
    BrowserSetup setup;
    setup.fixedTimeOfDay = argc > 1;
    setup.timeOfDay = options.timeOfDay;
    useBackend(createBrowserBackend(setup));
    setFileDirectory(PLAYER_DIRECTORY);
    setDataDirectories({PICTURE_DIRECTORY});
    setEndHandler(writeDumps);
    setQuitHandler(quitGame);

    initialiseGlobals();
    runGame();
}
