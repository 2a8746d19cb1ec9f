// The settings and record files in this process: their layouts read and
// written, short and long files, and saves that fail without costing the old
// file.

#include "files/settings.h"
#include "state/game_state.h"
#include "tests/support.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Bytes = std::string;

// The values of a program that has just started.
void resetToDefaults() {
    gameState = GameState();
    optionFlags = OptionFlags();
}

std::string initials() {
    return std::string(gameState.recordInitials, gameState.recordInitials + 3);
}

// The limit in force before a test lowered one.
rlimit savedLimit;

void lowerLimit(int resource, rlim_t value) {
    ::getrlimit(resource, &savedLimit);
    rlimit lowered = savedLimit;
    lowered.rlim_cur = value;
    ::setrlimit(resource, &lowered);
}

// The lowest descriptor that an open would get now.
rlim_t nextDescriptor() {
    int fd = ::dup(0);
    ::close(fd);
    return static_cast<rlim_t>(fd);
}

} // namespace

TEST(SettingsFiles, LoadsFillTheFieldsFromTheBytesThatAreThere) {
    struct Case {
        const char* what;
        Bytes settings, record; // empty: no file
        OptionFlags options;
        int16_t level;
        const char* initials;
        int32_t score;
    };
    const Case cases[] = {
        {"no files: the defaults", "", "", {}, 0, "TOP", 0},
        {"option bytes 2, 0, 1 and level 5",
         Bytes("\2\0\1\5", 4),
         "",
         {true, false, true},
         5,
         "TOP",
         0},
        {"two settings bytes set Smooth and Quick Fade only",
         Bytes("\1\3", 2),
         "",
         {true, true, false},
         0,
         "TOP",
         0},
        {"bytes after the layouts are ignored",
         Bytes("\0\0\1\7\7\7\7", 7),
         Bytes("ABC\x10\x27\0\0XYZ", 10),
         {false, false, true},
         7,
         "ABC",
         10000},
        {"a level byte above 9 is taken as it is", Bytes("\0\0\0\xC8", 4), "", {}, 200, "TOP", 0},
        {"the score is least significant byte first",
         "",
         Bytes("ABC\x10\x27\0\0", 7),
         {},
         0,
         "ABC",
         10000},
        {"a record above 65535 is read whole",
         "",
         Bytes("KPX\x70\x11\x01\0", 7),
         {},
         0,
         "KPX",
         70000},
        {"a negative score", "", Bytes("ZZZ\xFE\xFF\xFF\xFF", 7), {}, 0, "ZZZ", -2},
        {"five record bytes give the low half of the score",
         "",
         Bytes("XYZ\x10\x27", 5),
         {},
         0,
         "XYZ",
         10000},
        {"two record bytes change two initials", "", Bytes("AB", 2), {}, 0, "ABP", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startHeadless();
        std::string dir = temporaryDirectory();
        setFileDirectory(dir);
        if (!c.settings.empty())
            writeFile(dir + "/KAPLIX.CFG", c.settings);
        if (!c.record.empty())
            writeFile(dir + "/KAPLIX.HIS", c.record);
        resetToDefaults();
        loadSettings();
        loadRecord();
        EXPECT_EQ(optionFlags, c.options);
        EXPECT_EQ(gameState.level, c.level);
        EXPECT_EQ(initials(), c.initials);
        EXPECT_EQ(gameState.recordScore, c.score);
    }
}

TEST(SettingsFiles, AFileThatCannotBeOpenedChangesNothing) {
    startHeadless();
    std::string dir = temporaryDirectory();
    setFileDirectory(dir);
    fs::create_directory(dir + "/KAPLIX.CFG");
    resetToDefaults();
    optionFlags = {true, false, true};
    gameState.level = 4;
    gameState.recordScore = 99;
    loadSettings();
    loadRecord();
    EXPECT_EQ(optionFlags, (OptionFlags{true, false, true}));
    EXPECT_EQ(gameState.level, 4);
    EXPECT_EQ(initials(), "TOP");
    EXPECT_EQ(gameState.recordScore, 99);
}

// A save replaces a longer old file whole, and what it writes reads back.
TEST(SettingsFiles, SavesWriteTheLayoutsAndReadBack) {
    startHeadless();
    std::string dir = temporaryDirectory();
    setFileDirectory(dir);
    writeFile(dir + "/KAPLIX.CFG", "an old, longer settings file");
    writeFile(dir + "/KAPLIX.HIS", "an old, longer record file");
    optionFlags = {true, false, true};
    gameState.level = 7;
    std::memcpy(gameState.recordInitials, "KPX", 3);
    gameState.recordScore = 70000;
    EXPECT_TRUE(saveSettings());
    EXPECT_TRUE(saveRecord());
    EXPECT_EQ(readFile(dir + "/KAPLIX.CFG"), Bytes("\1\0\1\7", 4));
    EXPECT_EQ(readFile(dir + "/KAPLIX.HIS"), Bytes("KPX\x70\x11\x01\0", 7));
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"KAPLIX.CFG", "KAPLIX.HIS"}));

    resetToDefaults();
    loadSettings();
    loadRecord();
    EXPECT_EQ(optionFlags, (OptionFlags{true, false, true}));
    EXPECT_EQ(gameState.level, 7);
    EXPECT_EQ(initials(), "KPX");
    EXPECT_EQ(gameState.recordScore, 70000);
}

// Each way a save can fail, tried on both files: the save says so, the old
// file is left byte for byte, no temporary file stays behind, and one line on
// stderr names the file and the reason. The failures are made so that they
// hold for root as well, who may write into any directory.
struct SaveFailure {
    const char* name;
    const char* reason;
    // Makes saving into dir fail, false when this machine cannot make it fail
    // that way; undo ends it. Nothing runs between them but the save itself.
    bool (*inject)(const std::string& dir);
    void (*undo)(const std::string& dir);
};

void PrintTo(const SaveFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class FailedSave : public ::testing::TestWithParam<SaveFailure> {};

TEST_P(FailedSave, KeepsTheOldFileAndSaysWhy) {
    const SaveFailure& failure = GetParam();
    struct File {
        const char* name;
        bool (*save)();
    };
    for (File file : {File{"KAPLIX.CFG", saveSettings}, File{"KAPLIX.HIS", saveRecord}}) {
        SCOPED_TRACE(file.name);
        startHeadless();
        std::string dir = temporaryDirectory();
        setFileDirectory(dir);
        const Bytes old = "the old file";
        writeFile(dir + "/" + file.name, old);
        gameState.recordScore = 12345;
        optionFlags = {1, 1, 1};
        StderrCapture errors;
        if (!failure.inject(dir)) {
            errors.finish();
            GTEST_SKIP() << "cannot make " << failure.name << " here";
        }
        bool stored = file.save();
        failure.undo(dir);
        std::string said = errors.finish();
        EXPECT_FALSE(stored);
        EXPECT_EQ(readFile(dir + "/" + file.name), old);
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{file.name});
        EXPECT_NE(said.find("kaplix: cannot save " + dir + "/" + file.name), std::string::npos)
            << said;
        EXPECT_NE(said.find(failure.reason), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFiles, FailedSave,
    ::testing::Values(
        // No new file can be opened at all, as in a directory that is not
        // writable.
        SaveFailure{"NoFileCanBeCreated", "cannot create a file in its directory",
                    [](const std::string&) {
                        lowerLimit(RLIMIT_NOFILE, nextDescriptor());
                        return true;
                    },
                    [](const std::string&) { ::setrlimit(RLIMIT_NOFILE, &savedLimit); }},
        // Every byte written is refused, as on a full disk.
        SaveFailure{"TheDiskIsFull", "write failed",
                    [](const std::string&) {
                        std::signal(SIGXFSZ, SIG_IGN);
                        lowerLimit(RLIMIT_FSIZE, 0);
                        return true;
                    },
                    [](const std::string&) { ::setrlimit(RLIMIT_FSIZE, &savedLimit); }},
        // The real thing, where the permissions stop this user.
        SaveFailure{"TheDirectoryIsReadOnly", "Permission denied",
                    [](const std::string& dir) {
                        ::chmod(dir.c_str(), 0555);
                        std::string probe = dir + "/probe";
                        int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0644);
                        if (fd < 0)
                            return true;
                        ::close(fd);
                        ::unlink(probe.c_str());
                        ::chmod(dir.c_str(), 0755);
                        return false;
                    },
                    [](const std::string& dir) { ::chmod(dir.c_str(), 0755); }}),
    [](const ::testing::TestParamInfo<SaveFailure>& info) { return info.param.name; });
