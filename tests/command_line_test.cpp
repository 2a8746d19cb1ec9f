// What the executable does with a command line it cannot use.

#include "tests/support.h"

#include "app/key_script.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
        {"--headless --replay /nonexistent.kpr", "cannot read the recording /nonexistent.kpr"},
        {"--headless --keys " + scriptFile("5 esc\n") + " --end-ms 100 --record /nonexistent/r.kpr",
         "cannot create the recording /nonexistent/r.kpr"},
        {"--dir", "--dir needs a value"},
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
    };
    for (const Case& c : cases) {
        Outcome outcome = kaplix(c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.arguments;
        EXPECT_NE(outcome.errors.find(c.says), std::string::npos)
            << c.arguments << ": " << outcome.errors;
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
