// kaplix-verify: the scores server's child. Reads a recording on stdin,
// replays it with the game's own headless engine and writes one JSON report
// on stdout: the games of the run that reached their game over, or why the
// recording was refused. The server runs it under limits, in an empty
// directory, with no environment; it writes no file.

#include "backends/headless/headless_backend.h"
#include "flow/game_watch.h"
#include "flow/main_loop.h"
#include "machine/backend.h"
#include "machine/file_services.h"
#include "machine/run.h"
#include "machine/timing.h"
#include "replay/recording.h"
#include "replay/replay_backend.h"
#include "server/rules_versions.h"
#include "state/game_state.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Far above the server's own limit on a submission.
constexpr size_t MAX_INPUT_BYTES = size_t{64} << 20;
constexpr size_t READ_CHUNK = 65536;
constexpr int STATUS_REFUSED = 3;

// Passes every call to the replay and keeps the last clock it gave: the
// watcher reads the time from here, since a clock read of its own would be
// a call the recording does not hold.
class ClockWatch : public Backend {
  public:
    explicit ClockWatch(Backend* replay) : replay_(replay) {}
    int64_t now() override { return last = replay_->now(); }
    void sleepUntil(int64_t until, bool wakeOnKey) override {
        replay_->sleepUntil(until, wakeOnKey);
    }
    void poll() override { replay_->poll(); }
    uint32_t secondsOfDay() override { return replay_->secondsOfDay(); }
    bool keepFiles() override { return replay_->keepFiles(); }
    bool needsExitHandlers() override { return replay_->needsExitHandlers(); }
    int64_t last = 0;

  private:
    Backend* replay_;
};
ClockWatch* clockWatch = nullptr;

struct GameStart {
    int64_t ns = 0;
    int pieces = 0;
    bool firstOfRun = false;
};
GameStart current;
bool anyGameStarted = false;
// The time of day the run read once, at its first game's start: the seed of
// that game's pieces. Later games of the run go on from where it left off.
int64_t runTimeOfDay = -1;
nlohmann::ordered_json games = nlohmann::ordered_json::array();

void watch(GameEvent event) {
    switch (event) {
    case GameEvent::Started:
        current = {clockWatch->last, 0, !anyGameStarted};
        anyGameStarted = true;
        break;
    case GameEvent::PieceDealt:
        current.pieces++;
        break;
    case GameEvent::Over: {
        const GameState& g = gameState;
        nlohmann::ordered_json game;
        game["score"] = g.score;
        game["level"] = g.level;
        game["rows"] = g.rowsCleared;
        game["startLevel"] = g.startLevel;
        game["pieces"] = current.pieces;
        game["ms"] = (clockWatch->last - current.ns) / NS_PER_MS;
        game["timeOfDay"] = current.firstOfRun && runTimeOfDay >= 0
                                ? nlohmann::ordered_json(runTimeOfDay)
                                : nlohmann::ordered_json(nullptr);
        games.push_back(game);
        break;
    }
    }
}

void report(const nlohmann::ordered_json& answer) {
    std::string text = answer.dump() + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

[[noreturn]] void refuse(const std::string& reason) {
    report({{"refused", reason}});
    std::fflush(nullptr);
    _exit(STATUS_REFUSED);
}

std::string readInput() {
    std::string bytes;
    char chunk[READ_CHUNK];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0)
            refuse("the recording could not be read");
        if (n == 0)
            return bytes;
        bytes.append(chunk, static_cast<size_t>(n));
        if (bytes.size() > MAX_INPUT_BYTES)
            refuse("the recording is too large");
    }
}

// A run cut short at a whole chunk (taken while it went on) counts up to
// there; one that went out of step with its recording proves nothing.
void reportAtEnd(EndReason reason) {
    replayGameEnded();
    if (reason == EndReason::ReplayStopped && !replayStoppedAtCut())
        refuse("the replay went out of step with the recording: it is not a run of this game");
    report({{"games", games}});
    std::fflush(nullptr);
}

// Where the game itself finds its pictures: the installed place, and beside
// this program in a build tree.
std::vector<std::string> dataDirectories() {
    std::vector<std::string> places = {KAPLIX_DATA_DIR};
    std::string beside = executableDirectory();
    if (!beside.empty())
        places.push_back(beside);
    return places;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs("usage: kaplix-verify [DATA_DIR] < RECORDING > REPORT\n", stderr);
        return 2;
    }
    std::string bytes = readInput();
    Recording recording;
    if (!parseRecording(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), recording))
        refuse("this is not a recording of the game: " + recording.problem);
    if (!recording.closed && recording.problem.find("damaged") != std::string::npos)
        refuse("the recording is damaged: " + recording.problem);
    if (!rulesReplayable(recording.programVersion))
        refuse("the recording was made by kaplix " + recording.programVersion +
               ", whose rules this server cannot replay (it replays those of kaplix " +
               RULES_VERSIONS_TEXT + ")");
    for (const RecordedOp& op : recording.ops)
        if (op.kind == RecordedOp::Kind::TimeOfDay) {
            runTimeOfDay = op.value;
            break;
        }

    std::string error;
    if (!loadReplayBytes(bytes, {"", recording.programVersion, "the recording"}, error))
        refuse(error);
    clockWatch = new ClockWatch(createReplayBackend(nullptr));
    useBackend(clockWatch);
    setFileDirectory(".");
    setDataDirectories(argc == 2 ? std::vector<std::string>{argv[1]} : dataDirectories());
    setEndHandler(reportAtEnd);
    setQuitHandler(quitGame);
    setStoreHandler(storeGame);
    watchGames(watch);
    initialiseGlobals();
    runGame();
}
