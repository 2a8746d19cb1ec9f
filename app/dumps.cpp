#include "app/dumps.h"

#include "display/fatal_exit.h"
#include "flow/random.h"
#include "machine/timing.h"
#include "state/board.h"
#include "state/game_state.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {

// Four bytes that tell a dump from a picture file; the loader never reads them.
const char SCREEN_DUMP_HEADER[4] = {'K', 'D', 'M', 'P'};

nlohmann::ordered_json plane(int offset) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (int row = 0; row < BOARD_ROWS; row++) {
        nlohmann::ordered_json cells = nlohmann::ordered_json::array();
        for (int column = 0; column < BOARD_STRIDE; column++)
            cells.push_back(board[offset + cellIndex(column, row)]);
        rows.push_back(cells);
    }
    return rows;
}

// As the settings file keeps them: 0 for on.
nlohmann::ordered_json optionBytes(const OptionFlags& flags) {
    return {int(flags.smoothOff), int(flags.quickFadeOff), int(flags.quickEraseOff)};
}

} // namespace

bool writeStateDump(const std::string& path, EndReason reason) {
    int64_t ns = machineNanoseconds();
    const GameState& g = gameState;
    nlohmann::ordered_json state;
    state["end"] = reason == EndReason::EndTime         ? "end-ms"
                   : reason == EndReason::ReplayStopped ? "replay-stopped"
                   : fatalExitTaken                     ? "fatal"
                                                        : "exit";
    state["ms"] = ns / NS_PER_MS;
    state["refreshes"] = refreshIndex(ns);
    state["ticks"] = tickCount(ns);
    state["score"] = g.score;
    state["recordScore"] = g.recordScore;
    state["recordInitials"] = std::string(g.recordInitials, g.recordInitials + 3);
    state["recordState"] = static_cast<int>(g.recordState);
    state["recordChanged"] = int(g.recordChanged);
    state["level"] = g.level;
    state["startLevel"] = g.startLevel;
    state["levelAtLoad"] = g.levelAtLoad;
    state["optionsAtLoad"] = optionBytes(g.optionsAtLoad);
    state["rowsCleared"] = g.rowsCleared;
    state["bonusRows"] = g.bonusRows;
    state["backToBack"] = int(g.backToBack);
    state["nextType"] = g.nextType;
    state["options"] = optionBytes(optionFlags);
    state["randomState"] = randomState;
    state["board"] = plane(0);
    state["variants"] = plane(VARIANT_OFFSET);
    state["keysPending"] = keysPendingCount();

    std::ofstream file(path, std::ios::binary);
    // A record initial from a foreign record file need not be valid text.
    file << state.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return static_cast<bool>(file.flush());
}

bool writeScreenDump(const std::string& path) {
    std::ofstream file(path, std::ios::binary);
    file.write(SCREEN_DUMP_HEADER, sizeof SCREEN_DUMP_HEADER);
    file.write(reinterpret_cast<const char*>(FrameBuffer), FRAME_BUFFER_SIZE);
    file.write(reinterpret_cast<const char*>(displayPalette), PALETTE_BYTES);
    return static_cast<bool>(file.flush());
}
