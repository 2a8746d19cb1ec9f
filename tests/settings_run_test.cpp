// The settings and record files over whole runs: what a first run finds,
// what a run writes at its end, what the next one reads, and where the files
// live without --dir.

#include "tests/support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using Bytes = std::string;

// The first drop beats the record 0 of a first run and asks for the
// initials; Q ends the run. Quick Erase changes nothing of this course.
std::string setARecord(const std::string& menuKeys = "") {
    return "400 " + menuKeys + "enter\n1000 space\n3000 k p x\n5000 q\n";
}

Bytes recordFile(const HeadlessRun& run) {
    Bytes bytes = run.state["recordInitials"];
    uint32_t score = static_cast<uint32_t>(run.state["recordScore"].get<int32_t>());
    for (int i = 0; i < 4; i++)
        bytes += static_cast<char>(score >> (8 * i));
    return bytes;
}

} // namespace

TEST(SettingsRuns, AFirstRunLeftAtOnceFindsTheDefaultsAndWritesNothing) {
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"Esc at once", "400 esc\n"},
        {"an option switched twice", "400 f f esc\n"},
        {"a level chosen before Esc", "400 5 esc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessRun run = runKaplix(c.script, 60000);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.state["end"], "exit");
        EXPECT_EQ(run.state["options"], nlohmann::json::array({0, 0, 0}));
        EXPECT_EQ(run.state["startLevel"], 0);
        EXPECT_EQ(run.state["recordScore"], 0);
        EXPECT_EQ(run.state["recordInitials"], "TOP");
        EXPECT_TRUE(namesIn(run.dir).empty());
    }
}

TEST(SettingsRuns, ALevelChosenWithEnterIsSavedWithTheOptions) {
    HeadlessRun run = runKaplix("400 e 5 enter\n1500 q\n", 60000);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.state["end"], "exit");
    EXPECT_EQ(readFile(run.dir + "/KAPLIX.CFG"), Bytes("\0\0\1\5", 4));
    EXPECT_EQ(namesIn(run.dir), std::vector<std::string>{"KAPLIX.CFG"});
}

// A file rewritten through a temporary one is a new file, so an unchanged
// inode shows that nothing was written.
TEST(SettingsRuns, UnchangedFilesAreNotRewritten) {
    std::string dir = temporaryDirectory();
    writeFile(dir + "/KAPLIX.CFG", Bytes("\2\0\1\3", 4));
    writeFile(dir + "/KAPLIX.HIS", Bytes("KPX\x70\x11\x01\0", 7));
    struct stat before[2], after[2];
    ::stat((dir + "/KAPLIX.CFG").c_str(), &before[0]);
    ::stat((dir + "/KAPLIX.HIS").c_str(), &before[1]);
    HeadlessRun run = runKaplix("400 enter\n1500 q\n", 60000, {}, dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.state["options"], nlohmann::json::array({1, 0, 1}));
    EXPECT_EQ(run.state["optionsAtLoad"], nlohmann::json::array({1, 0, 1}));
    EXPECT_EQ(run.state["startLevel"], 3);
    EXPECT_EQ(run.state["recordScore"], 70000);
    EXPECT_EQ(run.state["recordInitials"], "KPX");
    ::stat((dir + "/KAPLIX.CFG").c_str(), &after[0]);
    ::stat((dir + "/KAPLIX.HIS").c_str(), &after[1]);
    EXPECT_EQ(before[0].st_ino, after[0].st_ino);
    EXPECT_EQ(before[1].st_ino, after[1].st_ino);
}

TEST(SettingsRuns, ARecordSetInOneRunIsReadByTheNext) {
    HeadlessRun first = runKaplix(setARecord(), 60000);
    ASSERT_EQ(first.status, 0) << first.errors;
    int32_t score = first.state["recordScore"];
    ASSERT_GT(score, 0);
    EXPECT_EQ(first.state["recordInitials"], "KPX");
    EXPECT_EQ(readFile(first.dir + "/KAPLIX.HIS"), recordFile(first));

    HeadlessRun next = runKaplix("400 esc\n", 60000, {}, first.dir);
    ASSERT_EQ(next.status, 0) << next.errors;
    EXPECT_EQ(next.state["recordScore"], score);
    EXPECT_EQ(next.state["recordInitials"], "KPX");
    EXPECT_EQ(next.state["recordChanged"], 0);
}

// A window killed or a page closed after the initials keeps the new record:
// a run stopped by its clock (no shutdown at all) has stored it already, and
// one stopped in the middle of the entry has stored nothing yet.
TEST(SettingsRuns, ANewRecordIsStoredAsSoonAsItsInitialsAreIn) {
    struct Case {
        const char* what;
        const char* script;
        bool stored;
    };
    const Case cases[] = {
        {"stopped after the initials", "400 enter\n1000 space\n3000 k p x\n", true},
        {"stopped during the entry", "400 enter\n1000 space\n3000 k p\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessRun run = runKaplix(c.script, 8000);
        ASSERT_EQ(run.status, 0) << run.errors;
        ASSERT_EQ(run.state["end"], "end-ms");
        ASSERT_GT(run.state["recordScore"], 0);
        if (c.stored) {
            EXPECT_EQ(readFile(run.dir + "/KAPLIX.HIS"), recordFile(run));
        } else {
            EXPECT_TRUE(namesIn(run.dir).empty());
        }
    }
}

// A settings file that cannot be stored does not cost the new record: the
// record is saved, then the run ends through the fatal-exit flash. Either
// file is blocked by a directory of its name, which no user can replace.
TEST(SettingsRuns, AFailedSaveAtExitStillSavesTheOtherFileThenEndsFatally) {
    struct Case {
        const char* blocked;
        const char* saved;
    };
    for (Case c : {Case{"KAPLIX.CFG", "KAPLIX.HIS"}, Case{"KAPLIX.HIS", "KAPLIX.CFG"}}) {
        SCOPED_TRACE(c.blocked);
        std::string dir = temporaryDirectory();
        fs::create_directories(dir + "/" + c.blocked + "/in-the-way");
        HeadlessRun run = runKaplix(setARecord("e ") + "8000 x\n", 60000, {}, dir);
        ASSERT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(run.state["end"], "fatal");
        EXPECT_GE(run.state["ms"], 8000) << "the flash lasts until a key";
        EXPECT_LT(run.state["ms"], 8100);
        EXPECT_NE(run.errors.find("kaplix: cannot save " + dir + "/" + c.blocked + ": "),
                  std::string::npos)
            << run.errors;
        Bytes saved = c.saved == std::string("KAPLIX.HIS") ? recordFile(run) : Bytes("\0\0\1\0", 4);
        EXPECT_EQ(run.state["recordInitials"], "KPX");
        EXPECT_EQ(readFile(dir + "/" + c.saved), saved);
        EXPECT_TRUE(fs::is_directory(dir + "/" + c.blocked + "/in-the-way"));
    }
}

// Without --dir the files go to the user's data directory, made only when the
// first file is saved.
TEST(SettingsRuns, WithoutDirTheFilesGoToTheUsersDataDirectory) {
    struct Case {
        const char* environment; // $T is a fresh home, also the current directory
        const char* script;
        const char* place;
        bool saved;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME=$T/data HOME=$T", "400 f esc\n", "data/kaplix", true},
        {"XDG_DATA_HOME= HOME=$T", "400 f esc\n", ".local/share/kaplix", true},
        {"XDG_DATA_HOME=relative HOME=$T", "400 f esc\n", ".local/share/kaplix", true},
        {"XDG_DATA_HOME=$T/data HOME=$T", "400 esc\n", "data", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment + std::string(" ") + c.script);
        std::string home = temporaryDirectory();
        std::string keys = temporaryDirectory() + "/keys.txt";
        writeFile(keys, c.script);
        std::string command = "cd " + home + " && T=" + home + " && env " + c.environment + " " +
                              KAPLIX_BINARY + " --headless --keys " + keys +
                              " --end-ms 60000 2>/dev/null </dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        if (c.saved) {
            EXPECT_EQ(readFile(home + "/" + c.place + "/KAPLIX.CFG"), Bytes("\0\1\0\0", 4));
            EXPECT_EQ(namesIn(home).size(), 1u) << "nothing else is made";
        } else {
            EXPECT_TRUE(namesIn(home).empty());
        }
    }
}
