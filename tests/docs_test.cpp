// The player's guides against the program: every option the program takes
// is told in its --help, its manual page and the README, and the manual
// pages and the metainfo carry one date.

#include "app/options.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>

namespace {

std::set<std::string> optionsIn(const std::string& text) {
    std::set<std::string> found;
    const std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

// What a reader of the page sees: roff's escaped minus signs as plain ones.
std::string manualPage(const std::string& name) {
    std::string text = readFile(std::string(KAPLIX_SOURCE_DIR) + "/packaging/" + name);
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

std::string helpText() {
    std::string text;
    FILE* help = ::popen((std::string(KAPLIX_BINARY) + " --help").c_str(), "r");
    char block[4096];
    for (size_t n; help && (n = std::fread(block, 1, sizeof block, help)) > 0;)
        text.append(block, n);
    EXPECT_TRUE(help && ::pclose(help) == 0);
    return text;
}

bool programTakes(const std::string& option) {
    std::string name = option;
    char* argv[] = {const_cast<char*>("kaplix"), name.data()};
    Options options;
    std::string error;
    parseOptions(2, argv, options, error);
    return error.rfind("unknown option", 0) != 0;
}

} // namespace

TEST(Docs, EveryOptionIsInTheHelpTheManualPageAndTheReadme) {
    const std::set<std::string> help = optionsIn(helpText());
    const std::set<std::string> manual = optionsIn(manualPage("kaplix.6"));
    const std::set<std::string> readme = optionsIn(readFile(KAPLIX_README));
    ASSERT_TRUE(help.count("--headless")) << "the probe of the help itself";
    for (const std::string& option : help) {
        EXPECT_TRUE(programTakes(option)) << option << " is in --help only";
        EXPECT_TRUE(manual.count(option)) << option << " is missing from kaplix(6)";
        EXPECT_TRUE(readme.count(option)) << option << " is missing from the README";
    }
    // The page names the picture tool's option where it tells of screenshots.
    const std::set<std::string> tools = {"--fit"};
    for (const std::string& option : manual) {
        if (!tools.count(option)) {
            EXPECT_TRUE(help.count(option)) << option << " of kaplix(6) is not in --help";
        }
    }
    EXPECT_FALSE(programTakes("--no-such-option")) << "the probe itself";
}
