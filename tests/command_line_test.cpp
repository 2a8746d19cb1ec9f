// What the executable does with a command line it cannot use.

#include "tests/support.h"

#include "app/dumps.h"
#include "app/key_script.h"
#include "machine/quoted.h"
#include "replay/recording.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Any refusal says why in a line or two.
constexpr size_t MESSAGE_LIMIT = 1024;

struct Outcome {
    int status;
    std::string output;
    std::string errors;
};

Outcome kaplix(const std::string& arguments) {
    std::string dir = temporaryDirectory();
    std::string command =
        "cd " + dir + " && " + KAPLIX_BINARY + " " + arguments + " >out.txt 2>err.txt </dev/null";
    int status = std::system(command.c_str());
    return {WEXITSTATUS(status), readFile(dir + "/out.txt"), readFile(dir + "/err.txt")};
}

std::string scriptFile(const std::string& text) {
    std::string path = temporaryDirectory() + "/keys.txt";
    std::ofstream(path) << text;
    return path;
}

std::string fifo() {
    std::string path = temporaryDirectory() + "/keys.fifo";
    ::mkfifo(path.c_str(), 0644);
    return path;
}

// A line of a mebibyte of NULs, nothing like a time: its message must quote
// a few of them, not all.
std::string nulScript() {
    std::string path = scriptFile("");
    std::filesystem::resize_file(path, 1 << 20);
    return path;
}

std::string repeated(const std::string& text, size_t times) {
    std::string out;
    while (times--)
        out += text;
    return out;
}

// One byte more than a script may hold, a sparse file that costs no disk.
std::string hugeScript() {
    std::string path = scriptFile("0 esc\n");
    std::filesystem::resize_file(path, MAX_SCRIPT_BYTES + 1);
    return path;
}

} // namespace

// A FIFO must not hang the test: the process has a time limit.
TEST(CommandLine, BadCommandLinesSayWhyAndExitWithTwo) {
    ::alarm(60);
    struct Case {
        std::string arguments;
        std::string says;
    };
    const std::string directory = temporaryDirectory();
    const std::string badlyNamedScript = directory + "/k\x07.txt";
    writeFile(badlyNamedScript, "5 nokey\n");
    const Case cases[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"--headless --end-ms 100", "--headless needs --keys"},
        {"--headless --keys /nonexistent/keys --end-ms 100", "cannot read the key script"},
        {"--headless --keys " + scriptFile("100 enter\n") + " --end-ms soon", "--end-ms needs"},
        {"--headless --keys " + scriptFile("100 enter\n# fine\n50 esc\n") + " --end-ms 100",
         "keys.txt:3: the time 50 is earlier"},
        {"--headless --keys " + scriptFile("100 enter\n200 hyperspace\n") + " --end-ms 100",
         "keys.txt:2: unknown key 'hyperspace'"},
        {"--headless --keys " + scriptFile("soon enter\n") + " --end-ms 100",
         "keys.txt:1: 'soon' is not a time"},
        {"--headless --keys " + scriptFile("5\n") + " --end-ms 100",
         "keys.txt:1: a time with no key"},
        {"--headless --keys " + scriptFile("5 scan:300:char:0\n") + " --end-ms 100",
         "unknown key 'scan:300:char:0'"},
        {"--headless --keys " + scriptFile("5 esc\n") + " --end-ms 100 --dir /nonexistent",
         "--dir /nonexistent is not a directory"},
        {"--end-ms 100", "need --headless"},
        {"--headless --replay x.kpr --keys k.txt", "--replay takes the keys"},
        {"--replay x.kpr --record y.kpr", "--replay takes the keys"},
        {"--replay x.kpr --daily", "--replay takes the keys"},
        {"--headless --keys " + scriptFile("100 enter\n") + " --end-ms 100 --daily",
         "--daily is for the window"},
        {"--headless --replay /nonexistent.kpr", "cannot read the recording /nonexistent.kpr"},
        {"--headless --keys " + scriptFile("5 esc\n") + " --end-ms 100 --record /nonexistent/r.kpr",
         "cannot create the recording /nonexistent/r.kpr"},
        {"--dir", "--dir needs a value"},
        {"--scale blurry", "--scale is sharp or integer, not 'blurry'"},
        // Nothing but a regular file of bounded size is a key script; the
        // directory ran an empty script, /dev/zero grew without end, a FIFO
        // waited for a writer.
        {"--headless --keys " + temporaryDirectory() + " --end-ms 100",
         "it is a directory, not a regular file"},
        {"--headless --keys /dev/zero --end-ms 100", "/dev/zero: it is a character device"},
        {"--headless --keys " + fifo() + " --end-ms 100", "it is a FIFO, not a regular file"},
        {"--headless --keys " + hugeScript() + " --end-ms 100", "it is larger than 67108864 bytes"},
        {"--headless --keys " + scriptFile("5 esc\n") + " --end-ms 100 --dump-state " + directory,
         "--dump-state " + directory + ": it is a directory, not a regular file"},
        // An empty value is no way to ask for the default.
        {"--dir ''", "--dir needs a value, not an empty one"},
        {"--data-dir ''", "--data-dir needs a value, not an empty one"},
        {"--headless --keys '' --end-ms 100", "--keys needs a value, not an empty one"},
        // Outside text is quoted with its control bytes escaped.
        {"--headless --keys " + scriptFile(std::string("5 en\0ter\n", 10)) + " --end-ms 100",
         "keys.txt:1: unknown key 'en\\x00ter'"},
        {"--headless --keys " + scriptFile("5 \x1b[2J\n") + " --end-ms 100",
         "unknown key '\\x1B[2J'"},
        // Names are escaped whole, wherever they appear.
        {"--dir 'x\x1b]0;pwn\x07'", "--dir x\\x1B]0;pwn\\x07 is not a directory"},
        {"--data-dir 'x\x1b'", "--data-dir x\\x1B is not a directory"},
        {"--headless --keys '" + directory + "/k\x1b.txt' --end-ms 100",
         "cannot read the key script " + directory + "/k\\x1B.txt: No such file"},
        {"--headless --keys '" + badlyNamedScript + "' --end-ms 100",
         "k\\x07.txt:1: unknown key 'nokey'"},
        {"--headless --keys " + scriptFile("5 esc\n") + " --end-ms 100 --record '" + directory +
             "/none/r\x1b.kpr'",
         "cannot create the recording " + directory + "/none/r\\x1B.kpr: No such file"},
        // Bad input is quoted as an excerpt.
        {"--headless --keys " + nulScript() + " --end-ms 100",
         "keys.txt:1: '" + repeated("\\x00", QUOTED_EXCERPT) + "'... is not a time"},
        {"--window-size " + repeated("9", 1000), "not '" + repeated("9", QUOTED_EXCERPT) + "'..."},
    };
    for (const Case& c : cases) {
        Outcome outcome = kaplix(c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.arguments;
        EXPECT_NE(outcome.errors.find(c.says), std::string::npos)
            << c.arguments << ": " << outcome.errors;
        EXPECT_LT(outcome.errors.size(), MESSAGE_LIMIT) << c.arguments;
        for (char byte : outcome.errors)
            EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= ' ')
                << c.arguments << ": a raw control byte in " << outcome.errors;
    }
    ::alarm(0);
}

// Each answers on standard output alone and starts no game, even beside
// options that would.
TEST(CommandLine, HelpAndVersionAnswerAndExit) {
    Outcome help = kaplix("--help --headless");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: kaplix", 0), 0u) << help.output;
    for (const char* option : {"--headless", "--keys", "--end-ms", "--dir", "--dump-state"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    EXPECT_EQ(help.errors, "");
    Outcome version = kaplix("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("kaplix ") + KAPLIX_VERSION + "\n");
    EXPECT_EQ(version.errors, "");
}

TEST(CommandLine, EveryNamedKeyIsAccepted) {
    std::string names =
        "esc enter space backspace tab up down left right kp5 kp+ kp- f1 f10 a z A Z 0 9 "
        "scan:1:char:27";
    Outcome outcome =
        kaplix("--headless --keys " + scriptFile("0 " + names + "\n") + " --end-ms 50");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
}

// What a run writes (--record and the dumps) is checked before anything is
// written: a file the run reads, under any spelling or through a link, is
// refused even with --overwrite, a file of another kind without it, and each
// refused file keeps its bytes (or stays absent).
TEST(CommandLine, OutputsNeverReplaceWhatTheRunReadsNorAFileOfAnotherKind) {
    ::alarm(60);
    std::string dir = temporaryDirectory(), pictures = temporaryDirectory(),
                own = temporaryDirectory();
    writeFile(dir + "/KAPLIX.HIS", std::string("OLD\1\0\0\0", 7));
    writeFile(dir + "/KAPLIX.CFG", std::string("\0\0\0\0", 4));
    std::filesystem::copy_file(std::string(KAPLIX_PICTURE_DIR) + "/KBACK0.KPX",
                               pictures + "/KBACK0.KPX");
    std::string keys = own + "/keys.txt", link = own + "/link", notes = own + "/notes.txt",
                config = own + "/kaplix.conf", recording = own + "/run.kpr", pipe = fifo();
    writeFile(keys, "5 esc\n");
    std::filesystem::create_symlink(keys, link);
    writeFile(notes, "my notes\n");
    writeFile(config, "fullscreen = no\n");
    std::string run = "--headless --keys " + keys + " --end-ms 100 --dir " + dir + " --data-dir " +
                      pictures + " ";
    ASSERT_EQ(kaplix(run + "--record " + recording).status, 0);

    struct Case {
        std::string arguments;
        std::string kept; // its bytes must stay as they were, or it must stay absent
        std::string says;
    };
    const Case cases[] = {
        {run + "--record " + keys, keys,
         "--record " + keys + ": that is the key script, which this run reads"},
        {run + "--record " + keys + " --overwrite", keys, "that is the key script"},
        {run + "--dump-state " + link + " --overwrite", keys, "that is the key script"},
        {run + "--record " + dir + "/KAPLIX.HIS", dir + "/KAPLIX.HIS", "that is the record file"},
        {run + "--dump-state " + dir + "/./KAPLIX.CFG --overwrite", dir + "/KAPLIX.CFG",
         "that is the settings file"},
        {run + "--dump-screen " + pictures + "/KBACK0.KPX --overwrite", pictures + "/KBACK0.KPX",
         "that is a background picture"},
        // Files the run would read if they were there count as well.
        {"--headless --keys " + keys + " --end-ms 100 --dir " + own + " --record " + own +
             "/KAPLIX.HIS",
         own + "/KAPLIX.HIS", "that is the record file"},
        {run + "--dump-screen " + pictures + "/KBACK7.KPX", pictures + "/KBACK7.KPX",
         "that is a background picture"},
        {"--headless --replay " + recording + " --dump-state " + recording + " --overwrite",
         recording, "that is the recording replayed"},
        {"--config " + config + " --record " + config + " --overwrite", config,
         "that is the config file"},
        {run + "--record " + notes, notes,
         "--record " + notes + ": the file there is not a recording (--overwrite replaces it)"},
        {run + "--dump-state " + notes, notes, "the file there is not a state dump"},
        {run + "--dump-screen " + recording, recording, "the file there is not a screen dump"},
        {run + "--dump-state " + own + "/out --dump-screen " + own + "/../" +
             own.substr(own.rfind('/') + 1) + "/out",
         own + "/out", "the same file as --dump-state"},
        {run + "--dump-state " + own + "/none/state.json", "",
         "--dump-state " + own + "/none/state.json: there is no such directory"},
        {run + "--record /dev/null", "", "--record /dev/null: it is a character device"},
        {run + "--record /dev/zero --overwrite", "", "it is a character device"},
        {run + "--record " + pipe, "", "it is a FIFO, not a regular file"},
    };
    for (const Case& c : cases) {
        bool there = std::filesystem::exists(c.kept);
        std::string before = there ? readFile(c.kept) : "";
        Outcome outcome = kaplix(c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.arguments;
        EXPECT_NE(outcome.errors.find(c.says), std::string::npos)
            << c.arguments << ": " << outcome.errors;
        if (c.kept.empty())
            continue;
        EXPECT_EQ(std::filesystem::exists(c.kept), there) << c.arguments;
        if (there) {
            EXPECT_EQ(readFile(c.kept), before) << c.arguments;
        }
    }
    ::alarm(0);
}

// A recording replaces a recording and a dump a dump of its kind, an empty
// file holds nothing to lose, and --overwrite lets them replace any other
// regular file.
TEST(CommandLine, OutputsReplaceTheirOwnKindAnEmptyFileOrWithOverwriteAnyFile) {
    std::string own = temporaryDirectory();
    std::string keys = scriptFile("5 esc\n");
    std::string recording = own + "/run.kpr", state = own + "/state.json",
                screen = own + "/screen.kpx";
    std::string outputs =
        " --record " + recording + " --dump-state " + state + " --dump-screen " + screen;
    auto run = [&](const std::string& extra) {
        return kaplix("--headless --keys " + keys + " --end-ms 100 --dir " + own + outputs + extra);
    };
    struct Case {
        const char* before; // what each file holds first; nullptr: nothing there
        const char* extra;
    };
    for (Case c : {Case{nullptr, ""}, Case{"", ""}, Case{"my notes\n", " --overwrite"}}) {
        SCOPED_TRACE(c.before ? c.before : "nothing");
        for (const std::string& path : {recording, state, screen}) {
            std::filesystem::remove(path);
            if (c.before)
                writeFile(path, c.before);
        }
        Outcome first = run(c.extra);
        ASSERT_EQ(first.status, 0) << first.errors;
        Outcome again = run("");
        ASSERT_EQ(again.status, 0) << again.errors;
        EXPECT_TRUE(startsAsRecording(readFile(recording)));
        EXPECT_TRUE(startsAsStateDump(readFile(state)));
        EXPECT_TRUE(startsAsScreenDump(readFile(screen)));
        EXPECT_EQ(namesIn(own), (std::vector<std::string>{"run.kpr", "screen.kpx", "state.json"}))
            << "no temporary is left";
    }
}
