// The file services against files that are not what they should be: there
// but unreadable, not regular files, or left behind by a save that was
// killed; and a save stopped at each of its steps.

#include "files/settings.h"
#include "state/game_state.h"
#include "tests/support.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Bytes = std::string;

const Bytes OLD_SETTINGS("\1\1\1\7", 4);
const Bytes OLD_RECORD("OLD\x50\xC3\0\0", 7); // 50000 points
const Bytes NEW_RECORD("NEW\x60\xEA\0\0", 7); // 60000 points

// The one step a test makes fail, with the errno it fails with.
FileStep faultyStep;
int faultErrno = 0;
std::string faultyPath;
int failStep(FileStep step, const std::string& path) {
    return step == faultyStep && path == faultyPath ? faultErrno : 0;
}

struct Unreadable {
    const char* what;
    const char* reason;
    // Puts the unreadable thing at path; false when this machine cannot.
    bool (*make)(const std::string& path);
};

bool oldFileWithFault(const std::string& path, FileStep step, int error) {
    writeFile(path, path.back() == 'G' ? OLD_SETTINGS : OLD_RECORD);
    faultyStep = step;
    faultErrno = error;
    faultyPath = path;
    setFileStepHook(failStep);
    return true;
}

const Unreadable UNREADABLE[] = {
    {"a read that fails", "Input/output error",
     [](const std::string& path) { return oldFileWithFault(path, FileStep::Reading, EIO); }},
    {"an open refused", "Permission denied",
     [](const std::string& path) { return oldFileWithFault(path, FileStep::Opening, EACCES); }},
    // The real thing, where the permissions stop this user (not root).
    {"no read permission", "Permission denied",
     [](const std::string& path) {
         writeFile(path, path.back() == 'G' ? OLD_SETTINGS : OLD_RECORD);
         ::chmod(path.c_str(), 0);
         return ::access(path.c_str(), R_OK) != 0;
     }},
    {"a FIFO", "it is a FIFO, not a regular file",
     [](const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }},
    {"a link to a FIFO", "it is a FIFO, not a regular file",
     [](const std::string& path) {
         std::string fifo = temporaryDirectory() + "/fifo";
         return ::mkfifo(fifo.c_str(), 0644) == 0 && ::symlink(fifo.c_str(), path.c_str()) == 0;
     }},
    {"a directory", "it is a directory, not a regular file",
     [](const std::string& path) { return fs::create_directory(path); }},
};

// What is at path, told apart well enough to see that nothing replaced it.
std::string whatIsAt(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return "nothing";
    if (S_ISLNK(info.st_mode))
        return "a link";
    if (S_ISFIFO(info.st_mode))
        return "a FIFO";
    if (S_ISDIR(info.st_mode))
        return "a directory";
    // A rewrite through a temporary file would be a new inode.
    return "the file " + std::to_string(info.st_ino) + " of " + std::to_string(info.st_size);
}

} // namespace

// The record of an unreadable file is worth more than this run's: it is
// reported with its name and reason, the run starts from the defaults, and
// the save at the end leaves it as it was, saying so; the other file is
// still saved. A FIFO must not hang the test: the process has a time limit.
TEST(UnreadableFiles, AreReportedAndNeverOverwritten) {
    ::alarm(60);
    struct File {
        const char* name;
        const char* other;
        bool (*save)();
        bool (*saveOther)();
    };
    const File both[] = {{"KAPLIX.HIS", "KAPLIX.CFG", saveRecord, saveSettings},
                         {"KAPLIX.CFG", "KAPLIX.HIS", saveSettings, saveRecord}};
    for (const Unreadable& c : UNREADABLE) {
        for (const File& file : both) {
            SCOPED_TRACE(std::string(c.what) + " as " + file.name);
            startHeadless();
            std::string dir = temporaryDirectory();
            std::string path = dir + "/" + file.name;
            if (!c.make(path)) {
                setFileStepHook(nullptr);
                continue;
            }
            std::string before = whatIsAt(path);
            setFileDirectory(dir);
            gameState = GameState();
            optionFlags = OptionFlags();
            StderrCapture errors;
            loadSettings();
            loadRecord();
            setFileStepHook(nullptr);
            std::string loading = errors.finish();
            EXPECT_EQ(gameState.recordScore, 0);
            EXPECT_EQ(std::string(gameState.recordInitials, gameState.recordInitials + 3), "TOP");
            EXPECT_EQ(optionFlags.smoothOff, 0);
            EXPECT_EQ(gameState.level, 0);
            EXPECT_NE(loading.find("kaplix: cannot read " + path + ": " + c.reason +
                                   "; this run starts from the defaults and will not write " +
                                   file.name),
                      std::string::npos)
                << loading;

            gameState.recordScore = 19;
            optionFlags.smoothOff = 1;
            StderrCapture saving;
            EXPECT_FALSE(file.save());
            EXPECT_TRUE(file.saveOther());
            std::string said = saving.finish();
            EXPECT_NE(
                said.find("kaplix: cannot save " + path +
                          ": it could not be read at the start, so this run leaves it as it was"),
                std::string::npos)
                << said;
            EXPECT_EQ(whatIsAt(path), before);
            EXPECT_TRUE(fs::is_regular_file(dir + "/" + file.other));
        }
    }
    ::alarm(0);
}

// A kill at any step of a save leaves the file whole, old or new, and at
// most its temporary file, which the next start removes: beside the file, or
// beside where its link leads.
TEST(SavesStoppedMidway, LeaveTheFileWholeAndTheNextStartClearsUp) {
    struct Case {
        FileStep step;
        int occurrence; // the first, second... time the save reaches it
        const char* what;
        bool replaced;
    };
    const Case cases[] = {
        {FileStep::Locking, 1, "between the create and the lock", false},
        {FileStep::Created, 1, "after the create", false},
        {FileStep::Writing, 2, "between the first and the second write", false},
        {FileStep::Flushing, 1, "after the writes", false},
        {FileStep::Renaming, 1, "after the flush, before the rename", false},
        {FileStep::FlushingDirectory, 1, "after the rename, before the directory's flush", true},
        {FileStep::Renamed, 1, "after the rename", true},
    };
    struct File {
        const char* name;
        Bytes old;
        bool (*save)();
        void (*load)();
        int32_t (*value)(); // what a load found
        int32_t oldValue, newValue;
    };
    const File both[] = {
        {"KAPLIX.HIS", OLD_RECORD, saveRecord, loadRecord, [] { return gameState.recordScore; },
         50000, 60000},
        {"KAPLIX.CFG", OLD_SETTINGS, saveSettings, loadSettings,
         [] { return static_cast<int32_t>(gameState.level); }, 7, 8},
    };
    for (const File& file : both) {
        for (bool throughLink : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(file.name) + (throughLink ? " through a link, " : ", ") +
                             c.what);
                std::string dir = temporaryDirectory();
                std::string place = throughLink ? temporaryDirectory() : dir;
                std::string target = place + "/" + file.name;
                writeFile(target, file.old);
                if (throughLink)
                    fs::create_symlink(target, dir + "/" + file.name);
                static FileStep killAt;
                static int reached;
                killAt = c.step;
                reached = c.occurrence;
                EXPECT_EXIT(
                    {
                        startHeadless();
                        setFileDirectory(dir);
                        setFileStepHook([](FileStep step, const std::string&) {
                            if (step == killAt && --reached == 0)
                                std::raise(SIGKILL);
                            return 0;
                        });
                        std::memcpy(gameState.recordInitials, "NEW", 3);
                        gameState.recordScore = 60000;
                        gameState.level = 8;
                        file.save();
                        std::_Exit(0);
                    },
                    ::testing::KilledBySignal(SIGKILL), "");
                EXPECT_EQ(namesIn(place).size(), c.replaced ? 1u : 2u)
                    << "the temporary file is left";

                startHeadless();
                setFileDirectory(dir);
                EXPECT_EQ(namesIn(place), std::vector<std::string>{file.name});
                EXPECT_EQ(namesIn(dir), std::vector<std::string>{file.name});
                EXPECT_EQ(fs::is_symlink(dir + "/" + file.name), throughLink);
                gameState = GameState();
                file.load();
                EXPECT_EQ(file.value(), c.replaced ? file.newValue : file.oldValue);
            }
        }
    }
}

// A second game starting while this one saves clears up the directory; a
// save whose temporary file it took before the lock makes another, and one
// that loses every time says so and leaves the old file.
TEST(SavesMeetingAnotherStart, SurviveACleanUpBeforeTheirLock) {
    struct Case {
        const char* what;
        FileStep step;
        bool everyTime;
        bool stored;
    };
    const Case cases[] = {
        {"once before the lock", FileStep::Locking, false, true},
        {"before every lock", FileStep::Locking, true, false},
        {"after the lock", FileStep::Created, false, true},
        {"before the rename", FileStep::Renaming, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startHeadless();
        std::string dir = temporaryDirectory();
        writeFile(dir + "/KAPLIX.HIS", OLD_RECORD);
        setFileDirectory(dir);
        static std::string cleaned;
        static FileStep cleanedAt;
        static bool everyTime;
        static int cleanUps;
        cleaned = dir;
        cleanedAt = c.step;
        everyTime = c.everyTime;
        cleanUps = 0;
        setFileStepHook([](FileStep step, const std::string&) {
            if (step == cleanedAt && (everyTime || cleanUps == 0)) {
                cleanUps++;
                setFileDirectory(cleaned);
            }
            return 0;
        });
        std::memcpy(gameState.recordInitials, "NEW", 3);
        gameState.recordScore = 60000;
        StderrCapture errors;
        bool stored = saveRecord();
        setFileStepHook(nullptr);
        std::string said = errors.finish();
        EXPECT_GE(cleanUps, 1);
        EXPECT_EQ(stored, c.stored) << said;
        EXPECT_EQ(readFile(dir + "/KAPLIX.HIS"), c.stored ? NEW_RECORD : OLD_RECORD);
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"KAPLIX.HIS"});
        EXPECT_EQ(said, c.stored ? ""
                                 : "kaplix: cannot save " + dir +
                                       "/KAPLIX.HIS: another game's start-up removed its "
                                       "new file each time it was made\n");
    }
}

// Only what a save of this game would leave, exactly, and only when no save
// is still writing it: in the player's directory and where its game files'
// links lead, where the player's own files may well look alike.
TEST(LeftTemporaries, OnlyTheGamesOwnAreRemovedAndNotWhileASaveHoldsThem) {
    std::string dir = temporaryDirectory();
    std::string linked = temporaryDirectory();
    std::string elsewhere = temporaryDirectory() + "/kept";
    writeFile(elsewhere, "not ours");
    fs::create_symlink(linked + "/settings", dir + "/KAPLIX.CFG");
    const std::vector<std::string> ours = {".KAPLIX.HIS.a1B2c3", ".KAPLIX.CFG.Zz9yX8"};
    const std::vector<std::string> others = {
        ".KAPLIX.HIS.bak",     ".KAPLIX.HIS.a1b2c",    "KAPLIX.HIS.a1b2c3",   ".bashrc.abc123",
        ".notes.txt.q1w2e3",   ".KAPLIX.CFG.qwert!",   ".KAPLIX.HIS",         ".OTHER.abc123",
        ".FOO.BAR.abcdef",     ".KAPLIX.DAT.abc123",   ".KAPLIX.his.abc123",  ".kaplix.HIS.abc123",
        ".KAPLIX.HIS.abc1234", ".KAPLIX.HIS.abc12_",   ".KAPLIX.HIS.ab-123",  "..KAPLIX.HIS.abc123",
        ".KAPLIX.HISXabc123",  ".KAPLIX.HIS.abc123.x", ".KAPLIX.CFG..abc123", ".KAPLIX.HIS.abc 12",
        ".KAPLIX.CFGabc123",   ".settings.abc123"};
    for (const std::string& place : {dir, linked}) {
        for (const std::string& name : ours)
            writeFile(place + "/" + name, "");
        for (const std::string& name : others)
            writeFile(place + "/" + name, "");
    }
    fs::create_directory(dir + "/.KAPLIX.CFG.qwerty");
    fs::create_symlink(elsewhere, dir + "/.KAPLIX.HIS.zzzzzz");
    // A save of another game still running.
    std::string running = dir + "/.KAPLIX.HIS.runnin";
    int fd = ::open(running.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    setFileDirectory(dir);
    ::close(fd);
    std::vector<std::string> expected = others;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(linked), expected);
    expected.insert(expected.end(), {"KAPLIX.CFG", ".KAPLIX.CFG.qwerty", ".KAPLIX.HIS.zzzzzz",
                                     ".KAPLIX.HIS.runnin"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir), expected);
    EXPECT_EQ(readFile(elsewhere), "not ours");
}
