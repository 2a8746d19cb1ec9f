// The command line. The window is the default; --headless runs the game on
// the virtual clock from a key script or a recording, for tests, replays and
// benchmarks. Any run can be recorded; a replay cannot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    // The window's options: unset, the config file decides.
    std::string configFile;
    std::optional<bool> fullscreen;
    int windowWidth = 0;
    int windowHeight = 0;
    std::optional<bool> integerScale; // --scale integer, or sharp
    std::optional<bool> reducedFlashing;
    std::optional<bool> gamepad;
    std::optional<bool> pauseOnFocusLoss;
    bool daily = false; // every game starts at today's time of day of the challenge
    std::string keysFile;
    int64_t endMs = -1;
    uint32_t timeOfDay = 0;
    std::string dir;
    std::string dataDir;
    std::string dumpStateFile;
    std::string dumpScreenFile;
    std::string recordFile;
    std::string replayFile;
    // A recording or dump may replace a file that is neither.
    bool overwrite = false;
};

// False with a message in error when the command line cannot be used.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);
extern const char* const USAGE;

// "WIDTHxHEIGHT" within the window's limits (backends/window/window_backend.h),
// for the command line and the config file alike.
bool parseWindowSize(const std::string& text, int& width, int& height);
// "sharp" or "integer" (see PictureScale), for the command line and the
// config file alike.
bool parseScale(const std::string& text, bool& integer);

// Where the settings and record files go without --dir: the user's data
// directory, made only when the first file is saved.
std::string defaultFileDirectory();
