// The golden runs: whole games recorded from the key scripts in tests/golden
// and replayed here, each of which must end exactly as when it was recorded.
// scripts/record-golden records them again when the game is meant to change
// (its --dry-run, in ./test, checks that it still records the same ends).

#include "tests/support.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

std::string sha256Of(const std::vector<uint8_t>& bytes) {
    std::string path = temporaryDirectory() + "/screen.kpx";
    writeFile(path, std::string(bytes.begin(), bytes.end()));
    std::string sum;
    if (std::FILE* pipe = popen(("sha256sum " + path).c_str(), "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, pipe))
            sum = std::string(line).substr(0, 64);
        pclose(pipe);
    }
    return sum;
}

} // namespace

TEST(GoldenReplay, EachGoldenRunEndsAsRecorded) {
    // A game over with Smooth on; a beaten record and its initials; four-row
    // clears, bonus rows spent and a level raised; the slow fades and row
    // clear of Quick Fade and Quick Erase off.
    const char* names[] = {"game-over", "new-record", "four-row-clears", "slow-fade-and-erase"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string base = std::string(KAPLIX_GOLDEN_DIR) + "/" + name;
        HeadlessRun replay = replayKaplix(base + ".kpr");
        EXPECT_EQ(replay.status, 0) << replay.errors;
        EXPECT_EQ(replay.errors, "");
        EXPECT_EQ(replay.state, nlohmann::json::parse(readFile(base + ".state.json")));
        std::string expected = readFile(base + ".screen.sha256");
        EXPECT_EQ(sha256Of(replay.screen), expected.substr(0, 64));
    }
}

// The game-over run as the first format recorded it, without checks: still
// replayed to the same end, with a warning that damage could go unnoticed.
TEST(GoldenReplay, AFormatOneRecordingEndsAsRecordedWithAWarning) {
    std::string base = std::string(KAPLIX_GOLDEN_DIR) + "/game-over";
    HeadlessRun replay = replayKaplix(base + "-format1.kpr");
    EXPECT_EQ(replay.status, 0) << replay.errors;
    EXPECT_NE(replay.errors.find("is a recording of format version 1, which has no checks"),
              std::string::npos)
        << replay.errors;
    EXPECT_EQ(replay.state, nlohmann::json::parse(readFile(base + ".state.json")));
    EXPECT_EQ(sha256Of(replay.screen), readFile(base + ".screen.sha256").substr(0, 64));
}
