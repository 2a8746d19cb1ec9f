/*
 * Prepares the game inside the test process, or runs the kaplix executable through a shell and
 * gathers its exit status, stderr, state dump and screen. In the process, startHeadless builds the
 * backend and startMachine resets the globals before installing it; startEmptyWell must follow,
 * since that reset would wipe the picture and record it sets up. For whole runs, runKaplix and
 * replayKaplix each build arguments for runHeadless, whose output files collect reads back once
 * the command has ended.
 */
#include "tests/support.h"

#include "app/key_script.h"
#include "display/fatal_exit.h"
#include "display/palette.h"
#include "display/well.h"
#include "flow/random.h"
#include "machine/key_names.h"
#include "machine/timing.h"
#include "state/board.h"
#include "state/game_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int64_t A_DAY_NS = 24LL * 3600 * NS_PER_SECOND;

// Status 3 fails the whole test program, even if each expectation so far held. _Exit skips the
// exit handlers and flushes nothing, hence the flush before it.
void endedUnexpectedly(EndReason) {
    std::fprintf(stderr, "the game ended the test process before the test was done\n");
    std::fflush(stderr);
    std::_Exit(3);
}

} // namespace

// A file that cannot be opened reads as an empty string, which collect relies on for dumps that
// were never written.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename());
    // Directory iteration has no defined order, so sorting lets tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

ScriptedKey keyAt(int64_t ms, const std::string& name) {
    KeyPress press{};
    // An unknown name marks the test as failed but does not stop it; a key press is still
    // returned.
    if (!keyByName(name, press))
        ADD_FAILURE() << "no key named " << name;
    return {ms * NS_PER_MS, press};
}

// The game's globals, as the program starts with them.
void resetGameGlobals() {
    gameState = GameState();
    optionFlags = OptionFlags();
    randomState = 1;
    std::fill(std::begin(board), std::end(board), 0);
    std::fill(std::begin(shadowBoard), std::end(shadowBoard), 0);
    std::fill(std::begin(Palette), std::end(Palette), 0);
    std::fill(std::begin(WellBackground), std::end(WellBackground), 0);
    std::fill(std::begin(WorkBuffer), std::end(WorkBuffer), 0);
    fatalExitTaken = false;
}

// A test that wants its own end handler or directory sets it after this call, as playTheLaterGame
// does; set earlier, it would be replaced here.
void startMachine(Backend* backend) {
    resetGameGlobals();
    useBackend(backend);
    setEndHandler(endedUnexpectedly);
    setFileDirectory(temporaryDirectory());
    setDataDirectories({KAPLIX_PICTURE_DIR});
}

void startHeadless(const std::vector<ScriptedKey>& keys) {
    startMachine(createHeadlessBackend({keys, A_DAY_NS, 0}));
}

void startEmptyWell() {
    setGraphicsMode();
    // Indices run from 200 to 212: pixel 0 gets 200, and pixel 320, just below it, gets 200 + 2241
    // % 13 = 205. Neighbours differ both ways, so a copy shifted by one pixel or one row shows.
    for (int i = 0; i < FRAME_BUFFER_SIZE; i++)
        FrameBuffer[i] = static_cast<uint8_t>(BACKGROUND_PATTERN_BASE + (i * 7 + i / 320) % 13);
    captureWellBackground();
    // Far out of reach, so that no game stops for the initials unless a test
    // asks for it.
    gameState.recordScore = 1 << 30;
    resetBoard();
    invalidateShadow();
    redrawWell();
}

void fillWell(const std::vector<std::string>& rows) {
    // The rows are aligned to the bottom: with 20 as the last row, two strings fill rows 19 and
    // 20. Rows above them keep their cells.
    int row = WELL_LAST_ROW - static_cast<int>(rows.size()) + 1;
    for (const std::string& cells : rows) {
        for (int column = WELL_FIRST_COLUMN; column <= WELL_LAST_COLUMN; column++) {
            // Column 1 is character 0; a string that is too short throws here instead of leaving
            // cells unset.
            char c = cells.at(column - 1);
            board[cellIndex(column, row)] = c == '.' ? CELL_EMPTY : CellCode(c - '0');
        }
        row++;
    }
}

std::vector<std::string> wellPicture(int firstRow) {
    std::vector<std::string> rows;
    for (int row = firstRow; row <= WELL_LAST_ROW; row++) {
        std::string cells;
        for (int column = WELL_FIRST_COLUMN; column <= WELL_LAST_COLUMN; column++) {
            CellCode code = board[cellIndex(column, row)];
            // Codes above 9 have no digit and become '#', which fillWell cannot turn back into a
            // cell.
            cells += code == CELL_EMPTY ? '.' : code <= 9 ? char('0' + code) : '#';
        }
        rows.push_back(cells);
    }
    return rows;
}

namespace {

void collect(HeadlessRun& run, int status, const std::string& errors, const std::string& state,
             const std::string& screen) {
    // The status is in the form wait gives, so the exit code has to be extracted; -1 means the
    // shell did not exit normally or could not be started.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = readFile(errors);
    std::string text = readFile(state);
    // A run that ended before its dump leaves no text, and parsing that would throw; the state
    // stays null instead.
    if (!text.empty())
        run.state = nlohmann::json::parse(text);
    std::string pixels = readFile(screen);
    run.screen.assign(pixels.begin(), pixels.end());
}

} // namespace

namespace {

// kaplix --headless with the arguments; its dumps and stderr go to a
// directory of the run's own, apart from the game's files.
void runHeadless(const std::string& prefix, const std::string& arguments,
                 const std::vector<std::string>& args, HeadlessRun& run) {
    std::string own = temporaryDirectory();
    std::string state = own + "/state.json", screen = own + "/screen.kpx",
                errors = own + "/stderr.txt";
    // The shell splits this line, so paths and arguments must not contain spaces or characters
    // special to it.
    std::string command = prefix + " " + KAPLIX_BINARY + " --headless " + arguments +
                          " --dump-state " + state + " --dump-screen " + screen;
    for (const std::string& arg : args)
        command += " " + arg;
    command += " 2>" + errors + " </dev/null";
    collect(run, std::system(command.c_str()), errors, state, screen);
}

} // namespace

HeadlessRun replayKaplix(const std::string& recording, const std::vector<std::string>& args,
                         const std::string& environment) {
    HeadlessRun run;
    runHeadless(environment, "--replay " + recording, args, run);
    return run;
}

HeadlessRun runKaplix(const std::string& script, int64_t endMs,
                      const std::vector<std::string>& args, const std::string& dir,
                      const std::string& prefix) {
    HeadlessRun run;
    run.dir = dir.empty() ? temporaryDirectory() : dir;
    // The script lies outside run.dir, so that a test listing that directory does not find it
    // among the game's files.
    std::string keys = temporaryDirectory() + "/keys.txt";
    std::ofstream(keys) << script;
    runHeadless(prefix,
                "--keys " + keys + " --end-ms " + std::to_string(endMs) + " --dir " + run.dir, args,
                run);
    return run;
}

StderrCapture::StderrCapture() {
    if (::pipe(pipe_) != 0)
        ADD_FAILURE() << "no pipe";
    // Replacing descriptor 2 itself also catches direct writes and child processes. Nothing reads
    // the pipe before finish, so the text must fit in the pipe's buffer.
    saved_ = ::dup(2);
    ::dup2(pipe_[1], 2);
}

std::string StderrCapture::finish() {
    // Buffered text must go into the pipe before descriptor 2 is restored. Both write ends are
    // then closed, as the read loop below ends only when no writer is left. Call this once per
    // capture.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    ::close(pipe_[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(pipe_[0]);
    return text;
}
