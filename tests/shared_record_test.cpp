// Two games sharing one directory, as two windows on the same files: the one
// that ends last never replaces a record the other stored meanwhile with a
// lower one, says so, and its replay says and does the same; whatever is in
// the record's place by then.

#include "app/dumps.h"
#include "files/settings.h"
#include "flow/main_loop.h"
#include "replay/record_backend.h"
#include "state/game_state.h"
#include "tests/support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// The record holder's score: one dropped piece, or four.
const std::string ONE_DROP = "400 enter\n1000 space\n3000 %s\n5000 q\n";
const std::string FOUR_DROPS = "400 enter\n1000 space\n3000 %s\n3500 space\n4000 space\n"
                               "4500 space\n5000 q\n";

std::string withInitials(const std::string& script, const std::string& initials) {
    std::string letters = {initials[0], ' ', initials[1], ' ', initials[2]};
    std::string text = script;
    return text.replace(text.find("%s"), 2, letters);
}

std::vector<ScriptedKey> keysOf(const std::string& script) {
    std::vector<ScriptedKey> keys;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        int64_t ms = 0;
        words >> ms;
        for (std::string name; words >> name;)
            keys.push_back(keyAt(ms, name));
    }
    return keys;
}

std::string recordBytes(const HeadlessRun& run) {
    std::string bytes = run.state["recordInitials"];
    uint32_t score = static_cast<uint32_t>(run.state["recordScore"].get<int32_t>());
    for (int i = 0; i < 4; i++)
        bytes += static_cast<char>(score >> (8 * i));
    return bytes;
}

// The game that ends last, run here so that the other can run to its end
// between its first reading of the record and the next: it starts, and the
// other is over when this one's new record is to be stored.
std::string sharedDir;
std::string otherScript;

[[noreturn]] void playTheLaterGame(const std::string& script) {
    std::string error;
    Backend* recorder =
        createRecordingBackend(createHeadlessBackend({keysOf(script), INT64_MAX, 0}),
                               {sharedDir + "/later.kpr", KAPLIX_VERSION, {}, {}}, error);
    if (!recorder)
        std::_Exit(3);
    startMachine(recorder);
    setFileDirectory(sharedDir);
    setEndHandler([](EndReason reason) {
        endRecording(reason);
        std::string why;
        writeStateDump(sharedDir + "/later.json", reason, why);
        closeRecording();
    });
    setQuitHandler(quitGame);
    setStoreHandler(storeGame);
    static int recordReadings;
    recordReadings = 0;
    setFileStepHook([](FileStep step, const std::string& path) {
        const std::string record = "/KAPLIX.HIS";
        bool isRecord = path.size() > record.size() &&
                        path.compare(path.size() - record.size(), record.size(), record) == 0;
        if (step == FileStep::Opening && isRecord && ++recordReadings == 2) {
            HeadlessRun other = runKaplix(otherScript, 60000, {}, sharedDir);
            if (other.status != 0)
                std::_Exit(4);
        }
        return 0;
    });
    initialiseGlobals();
    runGame();
}

} // namespace

TEST(SharedRecord, TheGameEndingLastKeepsAHigherOrEqualRecordStoredMeanwhile) {
    struct Case {
        const char* what;
        std::string other; // ends first
        std::string later; // started before it, ends after it
        bool laterWins;
    };
    const Case cases[] = {
        {"a higher record stored meanwhile", withInitials(FOUR_DROPS, "hhh"),
         withInitials(ONE_DROP, "lll"), false},
        {"an equal record stored meanwhile", withInitials(ONE_DROP, "eee"),
         withInitials(ONE_DROP, "lll"), false},
        // Kept at the initials, where the two are equal; beaten by the end.
        {"a record stored meanwhile that the game beats later", withInitials(ONE_DROP, "lll"),
         withInitials(FOUR_DROPS, "hhh"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessRun other = runKaplix(c.other, 60000);
        HeadlessRun later = runKaplix(c.later, 60000);
        ASSERT_EQ(other.status, 0) << other.errors;
        ASSERT_EQ(later.status, 0) << later.errors;
        ASSERT_EQ(other.state["recordScore"] >= later.state["recordScore"], !c.laterWins);

        // Not one of temporaryDirectory's, which the game's process would
        // remove as it ends.
        char made[] = "/tmp/kaplix-shared-XXXXXX";
        ASSERT_NE(::mkdtemp(made), nullptr);
        sharedDir = made;
        otherScript = c.other;
        std::string says = "another game stored the record " +
                           other.state["recordInitials"].get<std::string>() + " " +
                           std::to_string(other.state["recordScore"].get<int>()) + " meanwhile";
        EXPECT_EXIT(playTheLaterGame(c.later), ::testing::ExitedWithCode(0), says);
        EXPECT_EQ(readFile(sharedDir + "/KAPLIX.HIS"), recordBytes(c.laterWins ? later : other));
        // The game itself goes on with its own record, as if alone.
        nlohmann::json ended = nlohmann::json::parse(readFile(sharedDir + "/later.json"));
        EXPECT_EQ(ended["recordScore"], later.state["recordScore"]);

        // The replay reads the record as the run did at each point, and so
        // says the same, once, and ends the same.
        HeadlessRun replay = replayKaplix(sharedDir + "/later.kpr");
        EXPECT_EQ(replay.status, 0) << replay.errors;
        EXPECT_EQ(replay.state, ended);
        EXPECT_EQ(replay.errors.rfind("kaplix: " + says, 0), 0u) << replay.errors;
        EXPECT_EQ(std::count(replay.errors.begin(), replay.errors.end(), '\n'), 1) << replay.errors;
        std::filesystem::remove_all(sharedDir);
    }
}

// What is in the record's place when this run of record ABC 100 (beaten from
// the stored ABC 40) saves it.
TEST(SharedRecord, TheRecordFileIsReadAgainJustBeforeItIsReplaced) {
    const std::string ours("ABC\x64\0\0\0", 7);
    struct Case {
        const char* what;
        void (*change)(const std::string& path);
        bool stored;   // the save succeeds
        bool replaced; // our record is in the file afterwards
        const char* says;
    };
    const Case cases[] = {
        {"a higher record", [](const std::string& p) { writeFile(p, "HHH\xf4\1\0\0"s); }, true,
         false,
         "another game stored the record HHH 500 meanwhile; this run's 100 does not beat it"},
        {"an equal record", [](const std::string& p) { writeFile(p, "EEE\x64\0\0\0"s); }, true,
         false, "another game stored the record EEE 100 meanwhile"},
        {"a lower record", [](const std::string& p) { writeFile(p, "LLL\x32\0\0\0"s); }, true, true,
         ""},
        // Read as a new run would read it: the rest of the score is 0.
        {"a short file", [](const std::string& p) { writeFile(p, "SH\xff"); }, true, true, ""},
        {"a damaged record of unprintable initials",
         [](const std::string& p) { writeFile(p, "\x1b\n\x7f\0\0\1\0"s); }, true, false,
         "another game stored the record ??? 65536 meanwhile"},
        {"no file", [](const std::string& p) { fs::remove(p); }, true, true, ""},
        {"a directory",
         [](const std::string& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         false, false, "cannot save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startHeadless();
        std::string dir = temporaryDirectory();
        setFileDirectory(dir);
        std::string path = dir + "/KAPLIX.HIS";
        writeFile(path, "ABC\x28\0\0\0"s);
        loadRecord();
        gameState.recordScore = 100;
        gameState.recordChanged = true;
        c.change(path);
        bool aFile = fs::is_regular_file(path);
        std::string changed = aFile ? readFile(path) : "";
        StderrCapture errors;
        bool stored = storeChangedFiles();
        std::string said = errors.finish();
        EXPECT_EQ(stored, c.stored) << said;
        if (c.replaced) {
            EXPECT_EQ(readFile(path), ours);
        } else {
            EXPECT_EQ(fs::is_regular_file(path), aFile);
            EXPECT_EQ(aFile ? readFile(path) : "", changed);
        }
        EXPECT_EQ(gameState.recordScore, 100) << "the run's own record stays";
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        if (*c.says == 0) {
            EXPECT_EQ(said, "");
        }
        // Said once: the end of the run stores nothing new and says nothing more.
        StderrCapture again;
        EXPECT_EQ(saveChangedFiles(), c.stored);
        std::string saidAgain = again.finish();
        if (c.stored) {
            EXPECT_EQ(saidAgain, "");
        }
    }
}
