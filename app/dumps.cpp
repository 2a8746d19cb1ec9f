/*
 * Writes the two dumps of a finished run and recognises such files by their first bytes. Each
 * writer builds the whole content in memory from the game's globals and passes it to replaceFile
 * in one piece. The startsAs functions compare a file's head with constants that the written bytes
 * must also begin with.
 */
#include "app/dumps.h"

#include "display/fatal_exit.h"
#include "flow/random.h"
#include "machine/timing.h"
#include "state/board.h"
#include "state/game_state.h"

#include "machine/named_files.h"

#include <nlohmann/json.hpp>

namespace {

// Four bytes that tell a dump from a picture file; the loader never reads them.
const char SCREEN_DUMP_HEADER[4] = {'K', 'D', 'M', 'P'};
// How every state dump starts, its first key first.
constexpr char STATE_DUMP_START[] = "{\n \"end\": \"";
// The -1 leaves out the closing zero: 11 characters, within the 16 a caller passes as head. A
// longer start could never match.
static_assert(sizeof STATE_DUMP_START - 1 <= DUMP_MARK_BYTES);

// Both planes lie in the one board array; offset selects which is read, and each inner array is
// one row.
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

bool writeStateDump(const std::string& path, EndReason reason, std::string& why) {
    // The clock is read once, so that ms, refreshes and ticks describe the same instant.
    int64_t ns = machineNanoseconds();
    const GameState& g = gameState;
    // The ordered kind keeps keys as they are inserted. "end" must stay first and the indent below
    // one space, or the text would no longer begin with STATE_DUMP_START and a later run would not
    // know its own dump.
    nlohmann::ordered_json state;
    // A run that ends while the red flash is on has failed, whatever ended it.
    state["end"] = fatalExitTaken                       ? "fatal"
                   : reason == EndReason::EndTime       ? "end-ms"
                   : reason == EndReason::ReplayStopped ? "replay-stopped"
                                                        : "exit";
    state["ms"] = ns / NS_PER_MS;
    state["refreshes"] = refreshIndex(ns);
    state["ticks"] = tickCount(ns);
    state["score"] = g.score;
    state["recordScore"] = g.recordScore;
    // Taken as exactly three characters, so no closing zero is needed.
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

    // A record initial from a foreign record file need not be valid text.
    std::string text =
        state.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    return replaceFile(path, text, why);
}

bool writeScreenDump(const std::string& path, std::string& why) {
    // The header has no closing zero, so its length has to be given.
    std::string bytes(SCREEN_DUMP_HEADER, sizeof SCREEN_DUMP_HEADER);
    bytes.append(reinterpret_cast<const char*>(FrameBuffer), FRAME_BUFFER_SIZE);
    bytes.append(reinterpret_cast<const char*>(displayPalette), PALETTE_BYTES);
    return replaceFile(path, bytes, why);
}

bool startsAsStateDump(const std::string& head) {
    // Searching backwards from position 0 can match only at the very start.
    return head.rfind(STATE_DUMP_START, 0) == 0;
}

bool startsAsScreenDump(const std::string& head) {
    // A head cut short, such as "KDM", compares unequal because both lengths count.
    return head.compare(0, sizeof SCREEN_DUMP_HEADER, SCREEN_DUMP_HEADER,
                        sizeof SCREEN_DUMP_HEADER) == 0;
}
