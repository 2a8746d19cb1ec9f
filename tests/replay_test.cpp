// Recordings of headless runs and their replays through the executable: the
// same end, a replay that keeps off the player's files, cut and damaged files.

#include "machine/recording.h"
#include "tests/support.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using namespace std::string_literals;

namespace {

// The first drop beats a first run's record, so the game stops for the
// initials; then a few moves, a level raised, and Q.
const std::string PLAYED = "400 enter\n1000 left left space\n2500 k p x\n3000 kp5 right space\n"
                           "4000 up\n5200 space\n6100 right right right space\n8000 q\n";

void expectSameEnd(const HeadlessRun& run, const HeadlessRun& replay) {
    EXPECT_EQ(replay.status, run.status) << replay.errors;
    EXPECT_EQ(replay.state, run.state);
    EXPECT_EQ(replay.screen, run.screen);
}

std::string recordingHeader() {
    return RecordingEncoder(KAPLIX_VERSION, {}).take();
}

} // namespace

TEST(Replay, AReplayEndsExactlyAsTheRecordedRun) {
    struct Case {
        const char* what;
        std::string script;
        int64_t endMs;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a game left with Q", PLAYED, 60000, {"--time-of-day", "777"}},
        {"a run stopped by its clock while a piece falls",
         PLAYED.substr(0, PLAYED.find("8000")),
         7000,
         {}},
        {"a run stopped by its clock while the initials are awaited",
         "400 enter\n1000 space\n2500 k\n",
         9000,
         {}},
        {"Esc in the first menu", "150 esc\n400 esc\n", 60000, {}},
    };
    for (const Case& c : cases) {
        std::string recording = temporaryDirectory() + "/run.kpr";
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--record", recording});
        HeadlessRun run = runKaplix(c.script, c.endMs, args);
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.errors;
        HeadlessRun replay = replayKaplix(recording);
        SCOPED_TRACE(c.what);
        expectSameEnd(run, replay);
        EXPECT_EQ(replay.errors, "");
    }
}

// The recorded run starts from a record of 3 by ABC and saves its own; the
// replay is given a player's directory with another record, which it must
// neither read nor change.
TEST(Replay, AReplayKeepsOffThePlayersFiles) {
    std::string played = temporaryDirectory();
    writeFile(played + "/KAPLIX.HIS", std::string("ABC\3\0\0\0", 7));
    writeFile(played + "/KAPLIX.CFG", std::string("\0\1\0\4", 4));
    std::string recording = temporaryDirectory() + "/run.kpr";
    HeadlessRun run = runKaplix(PLAYED, 60000, {"--record", recording}, played);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.state["levelAtLoad"], 4);

    std::string home = temporaryDirectory();
    std::string files = home + "/kaplix";
    std::filesystem::create_directory(files);
    const std::string otherRecord("ZZZ\xff\xff\0\0", 7);
    writeFile(files + "/KAPLIX.HIS", otherRecord);
    HeadlessRun replay = replayKaplix(recording, {}, "HOME=" + home + " XDG_DATA_HOME=" + home);
    expectSameEnd(run, replay);
    EXPECT_EQ(readFile(files + "/KAPLIX.HIS"), otherRecord);
    EXPECT_EQ(namesIn(files), std::vector<std::string>{"KAPLIX.HIS"});
}

// However the file was cut, the replay runs the part that is there, says
// where the rest is missing and ends with status 2; a longer part never
// replays less far.
TEST(Replay, ARecordingCutAnywhereReplaysUpToTheCut) {
    std::string recording = temporaryDirectory() + "/run.kpr";
    HeadlessRun run = runKaplix(PLAYED, 60000, {"--record", recording});
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string whole = readFile(recording);
    Recording parsed;
    ASSERT_TRUE(
        parseRecording(reinterpret_cast<const uint8_t*>(whole.data()), whole.size(), parsed));
    ASSERT_TRUE(parsed.closed) << parsed.problem;
    size_t header = parsed.ops.front().offset;
    std::mt19937 random(11);
    std::vector<size_t> cuts = {header, whole.size() - 1};
    for (int i = 0; i < 12; i++)
        cuts.push_back(header + random() % (whole.size() - header));
    std::sort(cuts.begin(), cuts.end());
    int64_t reached = 0;
    for (size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
        std::string path = temporaryDirectory() + "/cut.kpr";
        writeFile(path, whole.substr(0, cut));
        HeadlessRun replay = replayKaplix(path);
        EXPECT_NE(replay.errors.find("offset "), std::string::npos) << replay.errors;
        ASSERT_FALSE(replay.state.is_null()) << replay.errors;
        if (replay.status == 2) {
            EXPECT_NE(replay.errors.find("the replay stops there"), std::string::npos);
            EXPECT_EQ(replay.state["end"], "replay-stopped");
        } else {
            // Only the clock read after the end of the run was lost.
            EXPECT_EQ(replay.status, 0);
            EXPECT_EQ(replay.state["end"], "exit");
            EXPECT_EQ(replay.state["score"], run.state["score"]);
        }
        int64_t ms = replay.state["ms"];
        EXPECT_GE(ms, reached);
        EXPECT_LE(ms, run.state["ms"].get<int64_t>());
        reached = ms;
    }
}

TEST(Replay, AFileThatIsNotAWholeRecordingIsNamedWithItsOffsetAndStatusTwo) {
    const std::string header = recordingHeader();
    const std::string at = std::to_string(header.size());
    struct Case {
        std::string bytes;
        std::string says;
    };
    const Case cases[] = {
        {"", "offset 0: expected 8 bytes of the mark of a kaplix recording, found 0"},
        {"KBACK0.KPX is a picture", "offset 0: expected the mark KAPLIXRP"},
        {"KAPLIXRP\2\0"s, "offset 8: expected format version 1 or earlier, found 2"},
        {"KAPLIXRP\1\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f"s,
         "offset 10: expected the program version in at most 64 bits"},
        {"KAPLIXRP\1\0\x05"s + "0.1",
         "offset 11: expected 5 bytes of the program version, found 3"},
        {header + "\xE3", "offset " + at + ": expected an event code, found 0xE3"},
        {header + "\xC2\x04", "offset " + std::to_string(header.size() + 1) +
                                  ": expected input flags 0 to 3, found 0x04"},
        {header + "\xC2\x00\x05\x1c\x0d"s, "expected 10 bytes of key presses, found 2"},
        {header + "\xC5\x07", "expected end reason 0 or 1, found 7"},
        {header + "\xC6junk", "expected nothing after the closing mark"},
        {header + "\xC1\x80\x80", "expected a clock step, found the end of the file"},
        {header + "\xC1\x03", "offset " + at + ": expected a clock read, the game made a poll"},
        {header + "\xC6", "the run goes on past the end of its recording"},
    };
    for (const Case& c : cases) {
        std::string path = temporaryDirectory() + "/bad.kpr";
        writeFile(path, c.bytes);
        HeadlessRun replay = replayKaplix(path);
        EXPECT_EQ(replay.status, 2) << c.says;
        EXPECT_NE(replay.errors.find(c.says), std::string::npos) << replay.errors;
    }
}
