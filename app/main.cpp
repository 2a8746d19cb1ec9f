// The kaplix executable: reads the command line, starts the window or the
// headless backend (under a recorder, or a replay in their place), and hands
// over to the game's main flow.

#include "app/config.h"
#include "app/dumps.h"
#include "app/key_script.h"
#include "app/options.h"
#include "flow/main_loop.h"
#include "machine/backend.h"
#include "machine/timing.h"

#include <cstdio>

namespace {

constexpr int STATUS_BAD_COMMAND_LINE = 2;
constexpr int STATUS_NO_WINDOW = 1;
constexpr int STATUS_BAD_RECORDING = 2;

Options options;

int badCommandLine(const std::string& message) {
    std::fprintf(stderr, "kaplix: %s\n(kaplix --help lists the options)\n", message.c_str());
    return STATUS_BAD_COMMAND_LINE;
}

// The recorder and the replay take their last clock read before the dumps
// do, so that a run and its replay dump the same instant.
void writeDumps(EndReason reason) {
    if (!options.replayFile.empty())
        replayGameEnded();
    if (!options.recordFile.empty())
        endRecording(reason);
    if (!options.dumpStateFile.empty() && !writeStateDump(options.dumpStateFile, reason))
        std::fprintf(stderr, "kaplix: cannot write %s\n", options.dumpStateFile.c_str());
    if (!options.dumpScreenFile.empty() && !writeScreenDump(options.dumpScreenFile))
        std::fprintf(stderr, "kaplix: cannot write %s\n", options.dumpScreenFile.c_str());
    if (!options.recordFile.empty())
        closeRecording();
}

std::vector<std::string> dataDirectories() {
    if (!options.dataDir.empty())
        return {options.dataDir};
    // The installed place, the same place relative to the executable (an
    // installation moved elsewhere), and beside it (a build tree).
    std::vector<std::string> places = {KAPLIX_DATA_DIR};
    std::string beside = executableDirectory();
    if (!beside.empty()) {
        places.push_back(beside + "/../share/kaplix");
        places.push_back(beside);
    }
    return places;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!parseOptions(argc, argv, options, error))
        return badCommandLine(error);
    if (options.help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kaplix %s\n", KAPLIX_VERSION);
        return 0;
    }
    if (!options.dir.empty() && !isDirectory(options.dir))
        return badCommandLine("--dir " + options.dir + " is not a directory");
    if (!options.dataDir.empty() && !isDirectory(options.dataDir))
        return badCommandLine("--data-dir " + options.dataDir + " is not a directory");
    // Refused now rather than found out at the end, when the run is over.
    for (const std::string* dump : {&options.dumpStateFile, &options.dumpScreenFile})
        if (!dump->empty() && !canBeWrittenAsFile(*dump, error))
            return badCommandLine("cannot write a dump there: " + error);

    Backend* backend = nullptr;
    bool replaying = !options.replayFile.empty();
    if (replaying && !loadReplay({options.replayFile, KAPLIX_VERSION}, error)) {
        std::fprintf(stderr, "kaplix: %s\n", error.c_str());
        return STATUS_BAD_RECORDING;
    }
    if (options.headless && replaying) {
        // Nothing but the recording drives it.
    } else if (options.headless) {
        HeadlessSetup setup;
        if (!loadKeyScript(options.keysFile, setup.keys, error))
            return badCommandLine(error);
        setup.endNs = options.endMs * NS_PER_MS;
        setup.timeOfDay = options.timeOfDay;
        backend = createHeadlessBackend(setup);
    } else {
        WindowSetup setup;
        std::string config = options.configFile.empty() ? defaultConfigPath() : options.configFile;
        if (!config.empty())
            for (const std::string& warning : loadConfig(config, setup))
                std::fprintf(stderr, "kaplix: %s\n", warning.c_str());
        applyCommandLine(options, setup);
        backend = createWindowBackend(setup, error);
        if (!backend) {
            std::fprintf(stderr, "kaplix: cannot open a window: %s\n", error.c_str());
            return STATUS_NO_WINDOW;
        }
    }
    if (replaying)
        backend = createReplayBackend(backend);
    if (!options.recordFile.empty()) {
        Backend* recorder = createRecordingBackend(
            backend,
            {options.recordFile, KAPLIX_VERSION, std::vector<std::string>(argv + 1, argv + argc)},
            error);
        if (!recorder) {
            delete backend;
            return badCommandLine(error);
        }
        backend = recorder;
    }
    useBackend(backend);
    setFileDirectory(options.dir.empty() ? defaultFileDirectory() : options.dir);
    setDataDirectories(dataDirectories());
    setEndHandler(writeDumps);
    setQuitHandler(quitGame);
    // Only the page stores midway, but its recordings replay here too.
    setStoreHandler(storeGame);

    initialiseGlobals();
    runGame();
}
