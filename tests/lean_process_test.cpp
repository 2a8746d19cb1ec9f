// A run without a window maps no display, sound or graphics library: the
// window and everything behind it are a module only a window run loads.

#include "tests/support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The shared objects the dynamic loader starts in the program, as it tells
// them when asked to.
std::vector<std::string> librariesLoadedBy(const std::string& arguments) {
    std::string dir = temporaryDirectory();
    std::string command = "cd " + dir + " && LD_DEBUG=libs " + KAPLIX_BINARY + " " + arguments +
                          " >out.txt 2>err.txt </dev/null";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arguments;
    std::vector<std::string> libraries;
    std::istringstream lines(readFile(dir + "/err.txt"));
    const std::string STARTED = "calling init: ";
    for (std::string line; std::getline(lines, line);)
        if (size_t at = line.find(STARTED); at != std::string::npos)
            libraries.push_back(line.substr(at + STARTED.size()));
    return libraries;
}

TEST(LeanProcess, RunsWithoutAWindowLoadNoDisplayLibrary) {
    std::string keys = temporaryDirectory() + "/keys.txt";
    std::ofstream(keys) << "400 enter\n";
    const std::string runs[] = {
        "--headless --keys " + keys + " --end-ms 3000 --dir .",
        "--headless --replay " + std::string(KAPLIX_GOLDEN_DIR) + "/game-over.kpr",
    };
    const char* const DISPLAY_LIBRARIES[] = {
        "kaplix-window", "libSDL2", "libX11",   "libXext",   "libxcb",    "libwayland", "libGL",
        "libEGL",        "libdrm",  "libpulse", "libasound", "libvulkan", "libpng"};
    for (const std::string& run : runs) {
        std::vector<std::string> libraries = librariesLoadedBy(run);
        bool sawC = false;
        for (const std::string& library : libraries) {
            sawC = sawC || library.find("libc.so") != std::string::npos;
            for (const char* display : DISPLAY_LIBRARIES)
                EXPECT_EQ(library.find(display), std::string::npos) << run << " loads " << library;
        }
        // The loader did tell: a silent loader would pass anything.
        EXPECT_TRUE(sawC) << run;
    }
}

} // namespace

// The program moved away from its window module still runs headless, and a
// window run says what is missing instead of failing in the loader.
TEST(LeanProcess, WithoutItsWindowModuleAWindowRunSaysSoAndEndsWithOne) {
    std::string dir = temporaryDirectory();
    std::string copy = dir + "/kaplix";
    std::filesystem::copy_file(KAPLIX_BINARY, copy);
    std::string keys = dir + "/keys.txt";
    std::ofstream(keys) << "400 enter\n";
    std::string command = "cd " + dir + " && env -u DISPLAY -u WAYLAND_DISPLAY ./kaplix --dir . " +
                          ">out.txt 2>err.txt </dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string errors = readFile(dir + "/err.txt");
    EXPECT_NE(errors.find("kaplix: cannot open a window: "), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
    std::string headless =
        "cd " + dir + " && ./kaplix --headless --keys keys.txt --end-ms 1000 --dir . --data-dir " +
        std::string(KAPLIX_PICTURE_DIR) + " 2>err.txt";
    EXPECT_EQ(std::system(headless.c_str()), 0) << readFile(dir + "/err.txt");
}
