// Two games sharing one directory, as two windows on the same files: the one
// that ends last never replaces a record the other stored meanwhile with a
// lower one, says so, and its replay says and does the same.

#include "app/dumps.h"
#include "flow/main_loop.h"
#include "tests/support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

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
                               {sharedDir + "/later.kpr", KAPLIX_VERSION, {}}, error);
    if (!recorder)
        std::_Exit(3);
    startMachine(recorder);
    setFileDirectory(sharedDir);
    setEndHandler([](EndReason reason) {
        endRecording(reason);
        writeStateDump(sharedDir + "/later.json", reason);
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
