// The kaplix executable: reads the command line, starts the window (from its
// module) or the headless backend (under a recorder, or a replay in their place), and hands
// over to the game's main flow.

#include "app/dumps.h"
#include "app/key_script.h"
#include "app/options.h"
#include "app/output_files.h"
#include "app/window_start.h"
#include "app/xdg_directory.h"
#include "backends/headless/headless_backend.h"
#include "display/fatal_exit.h"
#include "files/file_names.h"
#include "flow/main_loop.h"
#include "machine/backend.h"
#include "machine/file_services.h"
#include "machine/named_files.h"
#include "machine/quoted.h"
#include "machine/restart.h"
#include "machine/run.h"
#include "machine/timing.h"
#include "replay/record_backend.h"
#include "replay/replay_backend.h"

#include <cstdio>

namespace {

constexpr int STATUS_BAD_COMMAND_LINE = 2;
constexpr int STATUS_NO_WINDOW = 1;
constexpr int STATUS_BAD_RECORDING = 2;
constexpr int STATUS_NO_DUMP = 1;

Options options;

int badCommandLine(const std::string& message) {
    std::fprintf(stderr, "kaplix: %s\n(kaplix --help lists the options)\n", message.c_str());
    return STATUS_BAD_COMMAND_LINE;
}

bool writeDump(const std::string& path, const char* what, bool written, const std::string& why) {
    if (!written)
        std::fprintf(stderr, "kaplix: cannot write the %s %s: %s\n", what, escaped(path).c_str(),
                     why.c_str());
    return written;
}

// The recorder and the replay take their last clock read before the dumps
// do, so that a run and its replay dump the same instant. A dump that could
// not be written, or the red flash still on, makes the run a failure,
// whatever ended it.
void writeDumps(EndReason reason) {
    if (!options.replayFile.empty())
        replayGameEnded();
    if (!options.recordFile.empty())
        endRecording(reason);
    bool dumped = true;
    std::string why;
    if (!options.dumpStateFile.empty())
        dumped &= writeDump(options.dumpStateFile, "state dump",
                            writeStateDump(options.dumpStateFile, reason, why), why);
    if (!options.dumpScreenFile.empty())
        dumped &= writeDump(options.dumpScreenFile, "screen dump",
                            writeScreenDump(options.dumpScreenFile, why), why);
    if (!options.recordFile.empty())
        closeRecording();
    // A replay that stopped short already ends with a status of its own.
    if (reason != EndReason::ReplayStopped && (!dumped || fatalExitTaken)) {
        std::fflush(nullptr);
        std::exit(fatalExitTaken ? FATAL_EXIT_STATUS : STATUS_NO_DUMP);
    }
}

std::vector<std::string> dataDirectories() {
    if (!options.dataDir.empty())
        return {options.dataDir};
    // The installed place, the same place relative to the executable (an
    // installation moved elsewhere), and beside it (a build tree).
    std::vector<std::string> places = {KAPLIX_DATA_DIR};
    std::string beside = executableDirectory();
    if (!beside.empty()) {
        places.push_back(beside + "/" KAPLIX_DATA_FROM_GAME);
        places.push_back(beside);
    }
    return places;
}

// Every file this run may read, for the check that it writes over none.
std::vector<ReadFile> filesRead(const std::string& config) {
    std::vector<ReadFile> reads = {{options.keysFile, "the key script"},
                                   {options.replayFile, "the recording replayed"},
                                   {config, "the config file"}};
    std::string player = options.dir.empty() ? defaultFileDirectory() : options.dir;
    reads.push_back({player + "/" + SETTINGS_FILE, "the settings file"});
    reads.push_back({player + "/" + RECORD_FILE, "the record file"});
    std::vector<std::string> places = dataDirectories();
    places.insert(places.begin(), player);
    for (const std::string& place : places)
        for (int picture = 0; picture < PICTURE_COUNT; picture++) {
            std::string name = PICTURE_NAME_PATTERN;
            name[PICTURE_DIGIT_AT] = static_cast<char>('0' + picture);
            reads.push_back({place + "/" + name, "a background picture"});
        }
    std::erase_if(reads, [](const ReadFile& read) { return read.path.empty(); });
    return reads;
}

// Where the window module is: beside the executable in a build tree, in
// the installed place relative to it, or where it was installed. The
// executable's own surroundings come first, so that a build never picks
// up the module of an installed copy.
std::vector<std::string> moduleDirectories() {
    std::vector<std::string> places;
    std::string beside = executableDirectory();
    if (!beside.empty()) {
        places.push_back(beside);
        places.push_back(beside + "/" KAPLIX_MODULE_FROM_GAME);
    }
    places.push_back(KAPLIX_MODULE_DIR);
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
        return badCommandLine("--dir " + escaped(options.dir) + " is not a directory");
    if (!options.dataDir.empty() && !isDirectory(options.dataDir))
        return badCommandLine("--data-dir " + escaped(options.dataDir) + " is not a directory");
    // Headless runs never read the config file.
    std::string config;
    if (!options.headless)
        config = options.configFile.empty() ? defaultConfigPath() : options.configFile;
    // The window's start reads the file this check was made for.
    options.configFile = config;
    // Refused now rather than found out at the end, when the run is over.
    std::vector<OutputFile> outputs;
    if (!options.recordFile.empty())
        outputs.push_back({options.recordFile, "--record", OutputKind::Recording});
    if (!options.dumpStateFile.empty())
        outputs.push_back({options.dumpStateFile, "--dump-state", OutputKind::StateDump});
    if (!options.dumpScreenFile.empty())
        outputs.push_back({options.dumpScreenFile, "--dump-screen", OutputKind::ScreenDump});
    if (!checkOutputFiles(outputs, filesRead(config), options.overwrite, error))
        return badCommandLine(error);
    for (const OutputFile& output : outputs)
        if (output.kind != OutputKind::Recording)
            removeLeftReplacements(output.path);

    Backend* backend = nullptr;
    bool replaying = !options.replayFile.empty();
    if (replaying &&
        !loadReplay({options.replayFile, KAPLIX_VERSION, escaped(options.replayFile)}, error)) {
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
        // The viewer's R shows the replay again from its start.
        if (replaying)
            keepCommandLine(argv);
        backend = openWindow(options, moduleDirectories(), KAPLIX_VERSION, error);
        if (!backend) {
            std::fprintf(stderr, "kaplix: cannot open a window: %s\n", error.c_str());
            return STATUS_NO_WINDOW;
        }
    }
    if (replaying)
        backend = createReplayBackend(backend);
    if (!options.recordFile.empty()) {
        std::string name = escaped(options.recordFile);
        Backend* recorder =
            createRecordingBackend(backend,
                                   {options.recordFile, KAPLIX_VERSION,
                                    std::vector<std::string>(argv + 1, argv + argc), name},
                                   error);
        if (!recorder) {
            delete backend;
            return badCommandLine("cannot create the recording " + name + ": " + error);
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
