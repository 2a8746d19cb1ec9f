// Helpers shared by the tests: the headless machine in this process, and
// whole runs of the kaplix executable with a key script and a state dump.
#pragma once

#include "backends/headless/headless_backend.h"
#include "machine/backend.h"
#include "machine/file_services.h"
#include "machine/run.h"
#include "machine/test_hooks.h"
#include "tests/temporary_directory.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// A press of the named script key at the given virtual millisecond.
ScriptedKey keyAt(int64_t ms, const std::string& name);

// Starts the headless machine in this process with the given presses, every
// global of the game as at program start. A run that reaches the end of its
// clock here is a fault of the test: it fails.
void startHeadless(const std::vector<ScriptedKey>& keys = {});
// The same for a backend of the test's own making.
void startMachine(Backend* backend);
// Only the game's globals, for tests that need no machine.
void resetGameGlobals();

// An empty well on a screen of a made-up picture in indices from
// BACKGROUND_PATTERN_BASE, as a new game leaves it.
constexpr int BACKGROUND_PATTERN_BASE = 200;
void startEmptyWell();

// Rows of a board picture, top row first: '.' empty, a digit a block of that
// colour. Each string covers columns 1 to 10 of one row, ending at row 20.
void fillWell(const std::vector<std::string>& rows);
std::vector<std::string> wellPicture(int firstRow = 1);

struct HeadlessRun {
    std::string dir; // the --dir of the run
    int status = -1;
    std::string errors; // what the run wrote on stderr
    nlohmann::json state;
    std::vector<uint8_t> screen;
};

// Runs kaplix --headless with the script text and the extra arguments, in a
// fresh temporary directory that holds the settings and record files, or in
// dir when given, so that one run can read what the last one left. A prefix
// goes before the command, such as a time limit on it.
HeadlessRun runKaplix(const std::string& script, int64_t endMs,
                      const std::vector<std::string>& args = {}, const std::string& dir = "",
                      const std::string& prefix = "");

// Runs kaplix --headless --replay with the recording and the extra
// arguments, with the environment assignments (such as "HOME=/x") before it.
HeadlessRun replayKaplix(const std::string& recording, const std::vector<std::string>& args = {},
                         const std::string& environment = "");

// Whole files as bytes, and the sorted names in a directory.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
std::vector<std::string> namesIn(const std::string& dir);

// Everything written to stderr in this process from construction to finish,
// through a pipe: a file could not take it while a test forbids writing files.
class StderrCapture {
  public:
    StderrCapture();
    std::string finish();

  private:
    int pipe_[2] = {-1, -1};
    int saved_ = -1;
};
