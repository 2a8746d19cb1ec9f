// The kaplix page's program: starts the browser backend, under a recorder,
// with the files in the page's storage and the pictures that came with the
// page, and leaves the dumps and the recording where the page's test hook
// reads them.
//
// The page passes "--time-of-day S" when its address asks for a fixed start,
// "--daily S" for the daily challenge, whose every game starts at S, and
// "--replay PATH NAME" to watch the recording it wrote at PATH in its
// memory (NAME is what messages call it): the backend then only paces and
// shows the replay, which reads and writes no file in the page's storage and
// records nothing.

#include "app/dumps.h"
#include "backends/browser/browser_backend.h"
#include "flow/main_loop.h"
#include "machine/backend.h"
#include "machine/file_services.h"
#include "machine/quoted.h"
#include "machine/run.h"
#include "replay/record_backend.h"
#include "replay/replay_backend.h"

#include <emscripten.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Mounted by browser_backend.js: the first kept in IndexedDB, the second
// filled from the page's data package.
constexpr const char* PLAYER_DIRECTORY = "/kaplix";
constexpr const char* PICTURE_DIRECTORY = "/pictures";
// Where the page reads what the dump and record options would write.
constexpr const char* STATE_DUMP = "/tmp/state.json";
constexpr const char* SCREEN_DUMP = "/tmp/screen.kpx";
constexpr const char* RECORDING = "/tmp/recording.kpr";
// As the native program's --replay.
constexpr int STATUS_BAD_RECORDING = 2;

bool replaying = false;

// In the page's memory, where nothing but a bug could refuse them.
void writeBothDumps(EndReason reason) {
    std::string why;
    if (!writeStateDump(STATE_DUMP, reason, why) || !writeScreenDump(SCREEN_DUMP, why))
        std::fprintf(stderr, "kaplix: cannot write a dump: %s\n", why.c_str());
}

// As the native program's: the recorder and the replay take their last
// clock read before the dumps do, so that the run and its replay dump the
// same instant.
void writeDumps(EndReason reason) {
    if (replaying) {
        replayGameEnded();
        writeBothDumps(reason);
        return;
    }
    endRecording(reason);
    writeBothDumps(reason);
    closeRecording();
}

struct PageReplay {
    std::string path;
    std::string name;
};

// The page's only arguments: "--time-of-day S", "--daily S", "--replay PATH
// NAME", or none.
bool readArguments(int argc, char** argv, BrowserSetup& setup, PageReplay& replay) {
    if (argc == 1)
        return true;
    if (argc == 4 && std::strcmp(argv[1], "--replay") == 0) {
        replay = {argv[2], escaped(argv[3])};
        return true;
    }
    bool daily = argc == 3 && std::strcmp(argv[1], "--daily") == 0;
    if (argc != 3 || (!daily && std::strcmp(argv[1], "--time-of-day") != 0))
        return false;
    const char* end = argv[2] + std::strlen(argv[2]);
    auto [stop, problem] = std::from_chars(argv[2], end, setup.timeOfDay);
    setup.fixedTimeOfDay = true;
    setup.everyReadAtStart = daily;
    return problem == std::errc() && stop == end;
}

} // namespace

// The page's test hook, between two of the game's waits: the run so far as a
// headless run ending now would leave it, and its recording so far, whose
// replay stops in this same state.
extern "C" EMSCRIPTEN_KEEPALIVE void kaplix_dump() {
    lookAtRecording(true);
    lookAtReplay(true);
    writeBothDumps(EndReason::EndTime);
    lookAtReplay(false);
    lookAtRecording(false);
}

// The backend the arguments ask for, or nullptr with the status to end with.
// Exported only so that the optimiser keeps it out of main, which Asyncify
// rewrites whole for its wait: none of this waits, and the replay's reading
// of its file would double main's size.
extern "C" EMSCRIPTEN_KEEPALIVE Backend* kaplix_start(int argc, char** argv, int* status) {
    BrowserSetup setup;
    PageReplay replay;
    if (!readArguments(argc, argv, setup, replay)) {
        std::fprintf(stderr, "kaplix: the page gives only --time-of-day SECONDS, --daily SECONDS "
                             "or --replay PATH NAME\n");
        *status = 2;
        return nullptr;
    }
    std::string error;
    replaying = !replay.path.empty();
    if (replaying) {
        if (!loadReplay({replay.path, KAPLIX_VERSION, replay.name}, error)) {
            std::fprintf(stderr, "kaplix: %s\n", error.c_str());
            *status = STATUS_BAD_RECORDING;
            return nullptr;
        }
        setup.pacingReplay = true;
        return createReplayBackend(createBrowserBackend(setup));
    }
    Backend* recorder = createRecordingBackend(
        createBrowserBackend(setup),
        {RECORDING, KAPLIX_VERSION, std::vector<std::string>(argv + 1, argv + argc), {}}, error);
    if (!recorder) {
        std::fprintf(stderr, "kaplix: %s\n", error.c_str());
        *status = 1;
    }
    return recorder;
}

int main(int argc, char** argv) {
    int status = 0;
    Backend* backend = kaplix_start(argc, argv, &status);
    if (!backend)
        return status;
    useBackend(backend);
    setFileDirectory(PLAYER_DIRECTORY);
    setDataDirectories({PICTURE_DIRECTORY});
    setEndHandler(writeDumps);
    setQuitHandler(quitGame);
    setStoreHandler(storeGame);

    initialiseGlobals();
    runGame();
}
