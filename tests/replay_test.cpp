// Recordings of headless runs and their replays through the executable: the
// same end, a replay that keeps off the player's files, cut and damaged files.

#include "replay/crc32.h"
#include "replay/recording.h"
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

// The header of the first format, which has no checks, without arguments.
std::string formatOneHeader() {
    const std::string version = KAPLIX_VERSION;
    return "KAPLIXRP\1\0"s + static_cast<char>(version.size()) + version + '\0';
}

std::string littleEndian(uint32_t value, int bytes) {
    std::string encoded;
    for (int i = 0; i < bytes; i++)
        encoded += static_cast<char>(value >> (8 * i) & 0xFF);
    return encoded;
}

// A checked recording: the header and each piece of events in a chunk of
// its own, checked as the recorder checks them.
std::string checkedRecording(const std::vector<std::string>& chunks) {
    std::string file = recordingHeader();
    for (const std::string& events : chunks) {
        file += littleEndian(static_cast<uint32_t>(events.size()), 2) +
                littleEndian(static_cast<uint32_t>(events.size() ^ 0xFFFF), 2) + events;
        file += littleEndian(
            crc32Update(0, reinterpret_cast<const uint8_t*>(file.data()), file.size()), 4);
    }
    return file;
}

bool parse(const std::string& bytes, Recording& recording) {
    return parseRecording(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), recording);
}

bool sameOp(const RecordedOp& a, const RecordedOp& b) {
    if (a.kind != b.kind || a.quit != b.quit || a.value != b.value || a.offset != b.offset ||
        a.keys.size() != b.keys.size())
        return false;
    for (size_t i = 0; i < a.keys.size(); i++)
        if (a.keys[i].scan != b.keys[i].scan || a.keys[i].character != b.keys[i].character)
            return false;
    return true;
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
    // The events of the first format follow its header as they are; those
    // of a checked recording start after the header's check and a chunk's
    // length and complement, and offsets in them are the file's.
    const std::string old = formatOneHeader();
    const std::string at = std::to_string(old.size());
    const std::string header = recordingHeader();
    const std::string inChunk = std::to_string(header.size() + 4);
    const std::string afterCode = std::to_string(header.size() + 5);
    std::string badHeader = header;
    badHeader[badHeader.size() - 1] ^= 1;
    std::string badLength = checkedRecording({"\xC6"});
    badLength[header.size() + 2] ^= 4;
    std::string badCheck = checkedRecording({"\x00"s, "\xC6"});
    badCheck[badCheck.size() - 2] ^= 0x10;
    const uint64_t farTooMany = uint64_t{1} << 62;
    std::string longRun = "\xC0";
    for (uint64_t n = farTooMany; n > 0; n >>= 7)
        longRun += static_cast<char>(n >= 0x80 ? (n & 0x7F) | 0x80 : n);
    struct Case {
        std::string bytes;
        std::string says;
    };
    const Case cases[] = {
        {"", "offset 0: expected 8 bytes of the mark of a kaplix recording, found 0"},
        {"KBACK0.KPX is a picture", "offset 0: expected the mark KAPLIXRP"},
        {"KAPLIXRP\3\0"s, "offset 8: expected format version 2 or earlier, found 3"},
        {"KAPLIXRP\1\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f"s,
         "offset 10: expected the program version in at most 64 bits"},
        {"KAPLIXRP\1\0\x05"s + "0.1",
         "offset 11: expected 5 bytes of the program version, found 3"},
        {old + "\xE3", "offset " + at + ": expected an event code, found 0xE3"},
        {old + "\xC2\x04",
         "offset " + std::to_string(old.size() + 1) + ": expected input flags 0 to 3, found 0x04"},
        {old + "\xC2\x00\x05\x1c\x0d"s, "expected 10 bytes of key presses, found 2"},
        {old + "\xC5\x07", "expected end reason 0 or 1, found 7"},
        {old + "\xC6junk", "expected nothing after the closing mark"},
        {old + "\xC1\x80\x80", "expected a clock step, found the end of the file"},
        {old + "\xC1\x03", "offset " + at + ": expected a clock read, the game made a poll"},
        {old + "\xC6", "the run goes on past the end of its recording"},
        {old + longRun,
         "offset " + std::to_string(old.size() + 1) + ": expected the length of a run of at most "},
        {header.substr(0, header.size() - 1),
         "offset " + std::to_string(header.size() - 4) +
             ": expected the check of the header, found the end of the file"},
        {badHeader, "offset 0: the recording is damaged: its header does not match the check"},
        {checkedRecording({"\xE3"}), "offset " + inChunk + ": expected an event code, found 0xE3"},
        {checkedRecording({longRun}), "offset " + afterCode + ": expected the length of a run"},
        {checkedRecording({"\xC1\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01"}),
         "offset " + afterCode + ": expected a clock step of at most "},
        {checkedRecording({"\xC6"}) + "\x01\x00\xfe\xff\x00junk"s,
         "expected nothing after the closing mark"},
        {badLength, "offset " + std::to_string(header.size()) +
                        ": the recording is damaged: the length of the chunk there does not match "
                        "its complement; the replay stops there"},
        {badCheck, "offset " + std::to_string(header.size() + 9) +
                       ": the recording is damaged: the chunk there does not match its check"},
        {checkedRecording({""}), "offset " + std::to_string(header.size()) +
                                     ": the recording is damaged: the chunk there is empty"},
        {checkedRecording({"\x00"s}) + "\x05\x00\xfa\xff\x00"s,
         "expected a chunk of 9 bytes, found 1; the replay stops there"},
        {checkedRecording({"\x00"s}) + "\x05", "expected the length of a chunk, found the end"},
    };
    for (const Case& c : cases) {
        std::string path = temporaryDirectory() + "/bad.kpr";
        writeFile(path, c.bytes);
        HeadlessRun replay = replayKaplix(path);
        EXPECT_EQ(replay.status, 2) << c.says;
        EXPECT_NE(replay.errors.find(c.says), std::string::npos) << replay.errors;
    }
}

// Chunks end where the recorder flushed, not between events: an event cut by
// a chunk's end goes on in the next, and its offset is the file's.
TEST(Replay, AnEventGoesOnAcrossChunks) {
    Recording recording;
    std::string file = checkedRecording({"\x04\xC2\x00\x01\x1c"s, "\x0d\xC6"});
    ASSERT_TRUE(parse(file, recording));
    EXPECT_TRUE(recording.closed) << recording.problem;
    ASSERT_EQ(recording.ops.size(), 2u);
    EXPECT_EQ(recording.ops[1].kind, RecordedOp::Kind::Input);
    ASSERT_EQ(recording.ops[1].keys.size(), 1u);
    EXPECT_EQ(recording.ops[1].keys[0].scan, 0x1c);
    EXPECT_EQ(recording.ops[1].keys[0].character, 0x0d);
    EXPECT_EQ(recording.ops[1].offset, recordingHeader().size() + 5);
}

TEST(Replay, TheChecksAreZlibsCrc32) {
    // Python's zlib.crc32() of these bytes, and the same continued in two pieces.
    struct Case {
        std::string bytes;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"KAPLIXRP", 0x0571C43Du},
        {std::string(1000, '\xff'), 0xE0533230u},
    };
    for (const Case& c : cases) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(crc32Update(0, bytes, c.bytes.size()), c.crc) << c.bytes.substr(0, 9);
        size_t half = c.bytes.size() / 2;
        EXPECT_EQ(crc32Update(crc32Update(0, bytes, half), bytes + half, c.bytes.size() - half),
                  c.crc);
    }
}

// A recording replays in full, or stops where its damage is named: no flipped
// bit anywhere gives a different run or a different end.
TEST(Replay, EveryFlippedBitIsNamedAsDamage) {
    std::string played = temporaryDirectory();
    writeFile(played + "/KAPLIX.HIS", std::string("ABC\3\0\0\0", 7));
    std::string recording = temporaryDirectory() + "/run.kpr";
    HeadlessRun run = runKaplix("400 enter\n1000 left space\n1500 k\n2000 q\n", 60000,
                                {"--record", recording}, played);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string whole = readFile(recording);
    Recording original;
    ASSERT_TRUE(parse(whole, original));
    ASSERT_TRUE(original.closed) << original.problem;
    size_t headerEnd = original.ops.front().offset - 4;

    std::vector<size_t> replayed;
    for (size_t bit = 0; bit < whole.size() * 8; bit++) {
        std::string flipped = whole;
        flipped[bit / 8] ^= static_cast<char>(1 << bit % 8);
        SCOPED_TRACE("bit " + std::to_string(bit % 8) + " of offset " + std::to_string(bit / 8));
        Recording damaged;
        if (!parse(flipped, damaged)) {
            // Refused before anything could run: only the header can be.
            EXPECT_LT(bit / 8, headerEnd);
            EXPECT_EQ(damaged.problem.rfind("offset ", 0), 0u) << damaged.problem;
            continue;
        }
        ASSERT_FALSE(damaged.closed) << "read whole";
        EXPECT_NE(damaged.problem.find(": the recording is damaged: "), std::string::npos)
            << damaged.problem;
        ASSERT_LE(damaged.ops.size(), original.ops.size());
        for (size_t i = 0; i < damaged.ops.size(); i++)
            ASSERT_TRUE(sameOp(damaged.ops[i], original.ops[i])) << "op " << i;
        ASSERT_LE(damaged.files.size(), original.files.size());
        for (size_t i = 0; i < damaged.files.size(); i++)
            EXPECT_EQ(damaged.files[i].bytes, original.files[i].bytes);
        if (bit % 61 == 0)
            replayed.push_back(bit);
    }
    // And through the program, a sample of them: named, status 2, no further
    // than the run went.
    for (size_t bit : replayed) {
        std::string flipped = whole;
        flipped[bit / 8] ^= static_cast<char>(1 << bit % 8);
        std::string path = temporaryDirectory() + "/flipped.kpr";
        writeFile(path, flipped);
        HeadlessRun replay = replayKaplix(path);
        SCOPED_TRACE("bit " + std::to_string(bit % 8) + " of offset " + std::to_string(bit / 8));
        EXPECT_NE(replay.errors.find("offset "), std::string::npos) << replay.errors;
        if (bit / 8 < headerEnd) {
            EXPECT_EQ(replay.status, 2) << replay.errors;
            continue;
        }
        EXPECT_NE(replay.errors.find("the recording is damaged"), std::string::npos)
            << replay.errors;
        ASSERT_FALSE(replay.state.is_null()) << replay.errors;
        if (replay.status == 0) {
            // Damage after the end of the run: the run was replayed whole.
            EXPECT_EQ(replay.state, run.state);
            EXPECT_EQ(replay.screen, run.screen);
        } else {
            EXPECT_EQ(replay.status, 2);
            EXPECT_EQ(replay.state["end"], "replay-stopped");
            EXPECT_LE(replay.state["ms"].get<int64_t>(), run.state["ms"].get<int64_t>());
        }
    }
}
