// Whole runs that meet a fault: a record file that cannot be read, a picture
// missing in the middle of a game, a file-size limit, a quit during the
// initials entry, a replay stopped by a signal. No record is lost or
// garbled, and the exit status tells a failed or stopped run from an
// ordinary one.

#include "flow/main_loop.h"
#include "replay/replay_backend.h"
#include "tests/support.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Runs a shell command: its status as pclose gives it (one that cannot be
// started is no exit at all), and what it wrote to its output.
int runCapturing(const std::string& command, std::string& output) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    return ::pclose(pipe);
}

namespace fs = std::filesystem;

using Bytes = std::string;

// No run of these takes a second of real time; one that hangs is killed.
const std::string TIME_LIMIT = "timeout -s KILL 60";

// The first drop of a game at level 0 beats a record of 1 point and asks for
// the initials.
const Bytes OLD_RECORD("OLD\1\0\0\0", 7);
const Bytes OLD_SETTINGS("\0\0\0\0", 4);

Bytes recordFile(const nlohmann::json& state) {
    Bytes bytes = state["recordInitials"];
    uint32_t score = static_cast<uint32_t>(state["recordScore"].get<int32_t>());
    for (int i = 0; i < 4; i++)
        bytes += static_cast<char>(score >> (8 * i));
    return bytes;
}

// The press that stands for a signal: the moment it reaches the keyboard the
// signal is raised instead, so that it arrives at the same moment of the game
// in every run.
const KeyPress SIGNAL_KEY = keyAt(0, "f10").press;
int signalToRaise = 0;

bool raiseAtTheSignalKey(KeyPress press) {
    if (press.scan != SIGNAL_KEY.scan)
        return true;
    std::raise(signalToRaise);
    return false;
}

// The whole game in this process, as the executable runs it, until the
// signal during the initials entry ends it.
[[noreturn]] void playUntilTheSignal(const std::string& dir, int signal) {
    startHeadless(
        {keyAt(400, "enter"), keyAt(1000, "space"), keyAt(3000, "a"), keyAt(3500, "f10")});
    setFileDirectory(dir);
    setEndHandler([](EndReason reason) {
        std::fprintf(stderr, "ended: %s\n", reason == EndReason::Exit ? "exit" : "other");
    });
    setQuitHandler(quitGame);
    signalToRaise = signal;
    setKeyHook(raiseAtTheSignalKey);
    initialiseGlobals();
    runGame();
}

// A replay in this process, as the executable runs it headless, that the
// signal reaches as the replay opens its second picture.
[[noreturn]] void replayUntilTheSignal(const std::string& recording, int signal) {
    std::string error;
    if (!loadReplay({recording, KAPLIX_VERSION, ""}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(3);
    }
    useBackend(createReplayBackend(nullptr));
    setFileDirectory(temporaryDirectory());
    setDataDirectories({KAPLIX_PICTURE_DIR});
    setEndHandler([](EndReason) {
        replayGameEnded();
        std::fputs("the end handler ran\n", stderr);
    });
    setQuitHandler(quitGame);
    signalToRaise = signal;
    setFileStepHook([](FileStep step, const std::string&) {
        static int opened = 0;
        if (step == FileStep::Opening && ++opened == 2)
            std::raise(signalToRaise);
        return 0;
    });
    initialiseGlobals();
    runGame();
}

} // namespace

// Whatever a FIFO in place of the record file holds, the run neither hangs
// on it nor replaces it; the new record cannot be saved, so the run ends
// through the fatal flash.
TEST(FaultRuns, ARecordFileThatCannotBeReadIsLeftAsItWas) {
    std::string dir = temporaryDirectory();
    ASSERT_EQ(::mkfifo((dir + "/KAPLIX.HIS").c_str(), 0644), 0);
    HeadlessRun run = runKaplix("400 e enter\n1000 space\n3000 k p x\n5000 q\n8000 x\n", 60000, {},
                                dir, TIME_LIMIT);
    ASSERT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(run.state["end"], "fatal");
    EXPECT_GT(run.state["recordScore"], 0);
    EXPECT_NE(run.errors.find("kaplix: cannot read " + dir +
                              "/KAPLIX.HIS: it is a FIFO, not a regular file; this run starts "
                              "from the defaults and will not write KAPLIX.HIS"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("cannot save " + dir + "/KAPLIX.HIS: it could not be read"),
              std::string::npos)
        << run.errors;
    struct stat info;
    ASSERT_EQ(::stat((dir + "/KAPLIX.HIS").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(readFile(dir + "/KAPLIX.CFG"), Bytes("\0\0\1\0", 4));
}

// The picture of level 1 is missing: cursor up reaches it in the middle of a
// game whose record and options are saved before the flash, which a key or a
// quit ends with status 1.
TEST(FaultRuns, AMissingPictureMidGameSavesTheRecordAndOptionsFirst) {
    for (const char* end : {"x", "quit"}) {
        SCOPED_TRACE(end);
        std::string pictures = temporaryDirectory();
        fs::copy_file(std::string(KAPLIX_PICTURE_DIR) + "/KBACK0.KPX", pictures + "/KBACK0.KPX");
        std::string dir = temporaryDirectory();
        writeFile(dir + "/KAPLIX.HIS", OLD_RECORD);
        HeadlessRun run = runKaplix("400 e enter\n1000 space\n3000 k p x\n5000 up\n8000 " +
                                        std::string(end) + "\n",
                                    60000, {"--data-dir", pictures}, dir);
        ASSERT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(run.state["end"], "fatal");
        EXPECT_GE(run.state["ms"], 8000) << "the flash lasts until a key";
        EXPECT_NE(run.errors.find("cannot open the background picture KBACK1.KPX"),
                  std::string::npos)
            << run.errors;
        EXPECT_EQ(run.state["recordInitials"], "KPX");
        EXPECT_EQ(readFile(dir + "/KAPLIX.HIS"), recordFile(run.state));
        EXPECT_EQ(readFile(dir + "/KAPLIX.CFG"), Bytes("\0\0\1\0", 4));
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"KAPLIX.CFG", "KAPLIX.HIS"}));
    }
}

// Under a file-size limit of 0 every write fails as on a full disk: each save
// says so, the old files stay, no temporary file is left, and the run ends
// through the fatal flash. The messages come through a pipe, which the
// limit does not touch, and the run writes no dump, which it could not.
TEST(FaultRuns, AFileSizeLimitOfZeroKeepsTheOldFiles) {
    std::string dir = temporaryDirectory();
    writeFile(dir + "/KAPLIX.HIS", OLD_RECORD);
    writeFile(dir + "/KAPLIX.CFG", OLD_SETTINGS);
    std::string keys = temporaryDirectory() + "/keys.txt";
    writeFile(keys, "400 e enter\n1000 space\n3000 k p x\n5000 q\n8000 x\n");
    std::string command = "(ulimit -f 0 && exec " + TIME_LIMIT + " " + KAPLIX_BINARY +
                          " --headless --keys " + keys + " --end-ms 60000 --dir " + dir +
                          " </dev/null 2>&1 >/dev/null)";
    std::string errors;
    int status = runCapturing(command, errors);
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    for (const char* name : {"KAPLIX.HIS", "KAPLIX.CFG"})
        EXPECT_NE(errors.find("kaplix: cannot save " + dir + "/" + name +
                              ": write failed: File too large"),
                  std::string::npos)
            << errors;
    EXPECT_EQ(readFile(dir + "/KAPLIX.HIS"), OLD_RECORD);
    EXPECT_EQ(readFile(dir + "/KAPLIX.CFG"), OLD_SETTINGS);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"KAPLIX.CFG", "KAPLIX.HIS"}));
}

// A quit (the window closed, a signal) in the middle of the initials entry
// saves the new score with a question mark for each initial not typed yet,
// never one of the old holder's.
TEST(FaultRuns, AQuitDuringTheInitialsSavesNoneOfTheOldOnes) {
    struct Case {
        const char* typed;
        const char* saved;
    };
    for (Case c : {Case{"", "???"}, Case{"a", "A??"}, Case{"a b", "AB?"}, Case{"a b c", "ABC"}}) {
        SCOPED_TRACE(c.typed);
        std::string dir = temporaryDirectory();
        writeFile(dir + "/KAPLIX.HIS", OLD_RECORD);
        HeadlessRun run =
            runKaplix("400 enter\n1000 space\n3000 " + std::string(c.typed) + " space\n3500 quit\n",
                      60000, {}, dir);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.state["end"], "exit");
        EXPECT_EQ(run.state["recordInitials"], c.saved);
        EXPECT_GT(run.state["recordScore"], 1);
        EXPECT_EQ(readFile(dir + "/KAPLIX.HIS"), recordFile(run.state));
    }
}

// A run whose clock ends while the red flash of a failed save is still on has
// failed, whatever makes the save fail: status 1, and "fatal" in its dump.
TEST(FaultRuns, AClockEndingDuringTheRedFlashEndsTheRunAsAFailure) {
    struct Case {
        const char* name;
        void (*spoil)(const std::string& dir); // makes the record file unreadable
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& dir) { ::mkfifo((dir + "/KAPLIX.HIS").c_str(), 0644); }},
        {"a directory", [](const std::string& dir) { fs::create_directory(dir + "/KAPLIX.HIS"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = temporaryDirectory();
        c.spoil(dir);
        // The record of the game cannot be saved, so q starts the flash; the
        // clock ends three seconds into it.
        HeadlessRun run =
            runKaplix("400 e enter\n1000 space\n3000 k p x\n5000 q\n", 8000, {}, dir, TIME_LIMIT);
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(run.state["end"], "fatal");
        EXPECT_EQ(run.state["ms"], 8000);
    }
}

// A dump is put in place whole or not at all: under a file-size limit the old
// dump stays as it was, no temporary is left beside it, the reason is on
// stderr and the run ends with status 1. The state dump (4 KB) fits under the
// larger limit, the screen dump (64 KB) under neither.
TEST(FaultRuns, ADumpThatCannotBeWrittenKeepsTheOldOneAndFailsTheRun) {
    const Bytes OLD_STATE = "{\n \"end\": \"exit\"\n}\n";
    const Bytes OLD_SCREEN = "KDMP and an old screen";
    struct Case {
        int kibibytes;
        bool stateWritten;
    };
    for (Case c : {Case{0, false}, Case{8, true}}) {
        SCOPED_TRACE(c.kibibytes);
        std::string own = temporaryDirectory(), state = own + "/state.json",
                    screen = own + "/screen.kpx";
        writeFile(state, OLD_STATE);
        writeFile(screen, OLD_SCREEN);
        std::string keys = temporaryDirectory() + "/keys.txt";
        writeFile(keys, "5 esc\n");
        std::string command = "(ulimit -f " + std::to_string(c.kibibytes) + " && exec " +
                              TIME_LIMIT + " " + KAPLIX_BINARY + " --headless --keys " + keys +
                              " --end-ms 100 --dir " + temporaryDirectory() + " --dump-state " +
                              state + " --dump-screen " + screen + " </dev/null 2>&1 >/dev/null)";
        std::string errors;
        int status = runCapturing(command, errors);
        ASSERT_TRUE(WIFEXITED(status)) << errors;
        EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
        EXPECT_NE(
            errors.find("kaplix: cannot write the screen dump " + screen + ": File too large"),
            std::string::npos)
            << errors;
        EXPECT_EQ(readFile(screen), OLD_SCREEN);
        if (c.stateWritten) {
            EXPECT_EQ(nlohmann::json::parse(readFile(state))["end"], "end-ms");
        } else {
            EXPECT_EQ(readFile(state), OLD_STATE);
            EXPECT_NE(errors.find("cannot write the state dump " + state), std::string::npos)
                << errors;
        }
        EXPECT_EQ(namesIn(own), (std::vector<std::string>{"screen.kpx", "state.json"}));
    }
}

// A run killed while it wrote a dump leaves its temporary file: the next run
// that writes that dump removes those whose process is gone, and only those
// of that dump's name, never a live process's nor a player's file that
// merely looks alike.
TEST(FaultRuns, ADumpsLeftTemporaryIsRemovedOnlyWhenItsProcessIsGone) {
    pid_t gone = ::fork();
    if (gone == 0)
        std::_Exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), live = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {".state.json." + dead + "-0", true},
        {".state.json." + dead + "-12", true},
        {".screen.kpx." + dead + "-0", true},
        {".state.json." + live + "-0", false},  // still being written
        {".other.json." + dead + "-0", false},  // no dump of this run
        {".state.json.old", false},             // the player's own
        {".state.json." + dead + "-0x", false}, // not quite a temporary
        {".state.json." + dead + "-", false},   // nor this
        {".state.json.-0", false},              // nor this
    };
    std::string own = temporaryDirectory();
    std::vector<std::string> kept = {"screen.kpx", "state.json"};
    for (const Case& c : cases) {
        writeFile(own + "/" + c.name, "a part of a dump");
        if (!c.removed)
            kept.push_back(c.name);
    }
    std::sort(kept.begin(), kept.end());
    HeadlessRun run = runKaplix(
        "5 esc\n", 100, {"--dump-state", own + "/state.json", "--dump-screen", own + "/screen.kpx"},
        "", TIME_LIMIT);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(namesIn(own), kept);
}

// A closed terminal or a dropped SSH session (SIGHUP), Ctrl+C and SIGTERM in
// the middle of the initials entry save the new record as a quit does, and
// the run ends with 128 and the signal, as a shell tells a stopped command.
TEST(FaultRuns, ASignalDuringTheInitialsSavesTheNewRecord) {
    for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        std::string dir = temporaryDirectory();
        writeFile(dir + "/KAPLIX.HIS", OLD_RECORD);
        EXPECT_EXIT(playUntilTheSignal(dir, signal), ::testing::ExitedWithCode(128 + signal),
                    "ended: exit");
        Bytes saved = readFile(dir + "/KAPLIX.HIS");
        ASSERT_EQ(saved.size(), OLD_RECORD.size());
        EXPECT_EQ(saved.substr(0, 3), "A??");
        uint32_t score = 0;
        for (int i = 0; i < 4; i++)
            score |= uint32_t(uint8_t(saved[3 + i])) << (8 * i);
        EXPECT_GT(static_cast<int32_t>(score), 1);
    }
}

// A replay stopped by a signal is no replay that went to its end: it says it
// was stopped (not that the game went out of step), its end handler still
// runs (the dumps), and its status is 128 and the signal.
TEST(FaultRuns, AReplayStoppedByASignalDoesNotReportSuccess) {
    std::string recording = temporaryDirectory() + "/run.kpr";
    HeadlessRun run = runKaplix("400 enter\n1000 space\n2000 up\n3000 up\n8000 q\n", 60000,
                                {"--record", recording}, "", TIME_LIMIT);
    ASSERT_EQ(run.status, 0) << run.errors;
    for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        EXPECT_EXIT(replayUntilTheSignal(recording, signal),
                    ::testing::ExitedWithCode(128 + signal),
                    "the replay of " + recording + " was stopped\nthe end handler ran");
    }
}
