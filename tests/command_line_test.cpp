// What the executable does with a command line it cannot use.

#include "tests/support.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int status;
    std::string errors;
};

Outcome kaplix(const std::string& arguments) {
    std::string dir = temporaryDirectory();
    std::string command =
        "cd " + dir + " && " + KAPLIX_BINARY + " " + arguments + " >out.txt 2>err.txt </dev/null";
    int status = std::system(command.c_str());
    std::ifstream file(dir + "/err.txt");
    std::string errors((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return {WEXITSTATUS(status), errors};
}

std::string scriptFile(const std::string& text) {
    std::string path = temporaryDirectory() + "/keys.txt";
    std::ofstream(path) << text;
    return path;
}

} // namespace

TEST(CommandLine, BadCommandLinesSayWhyAndExitWithTwo) {
    struct Case {
        std::string arguments;
        std::string says;
    };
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
    };
    for (const Case& c : cases) {
        Outcome outcome = kaplix(c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.arguments;
        EXPECT_NE(outcome.errors.find(c.says), std::string::npos)
            << c.arguments << ": " << outcome.errors;
    }
}

TEST(CommandLine, HelpAndVersionAnswerAndExit) {
    EXPECT_EQ(kaplix("--help").status, 0);
    EXPECT_EQ(kaplix("--version").status, 0);
}

TEST(CommandLine, EveryNamedKeyIsAccepted) {
    std::string names =
        "esc enter space backspace tab up down left right kp5 kp+ kp- f1 f10 a z A Z 0 9 "
        "scan:1:char:27";
    Outcome outcome =
        kaplix("--headless --keys " + scriptFile("0 " + names + "\n") + " --end-ms 50");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
}
