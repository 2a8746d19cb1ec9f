// A player for making golden key scripts: it runs the game on a virtual clock
// like the headless backend's and, each time a piece appears, tries every
// turn and column on a copy of the well and presses the keys of the best,
// keeping the last column free for the bar. It prints what it pressed as a
// key script for kaplix --headless --keys, so the golden runs are made by the
// game itself from a file that can be read and changed.
//
// kaplix_golden_bot [--time-of-day S] [--pieces N] [--up-at N] [--spend] DIR
//   DIR holds the start files; the script goes to stdout.

#include "backends/headless/headless_backend.h"
#include "flow/main_loop.h"
#include "flow/random.h"
#include "machine/backend.h"
#include "machine/file_services.h"
#include "machine/run.h"
#include "machine/timing.h"
#include "rules/pieces.h"
#include "state/board.h"
#include "state/game_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

struct Plan {
    uint32_t timeOfDay = 0;
    int pieces = 60;
    int upAt = -1;
    bool spend = false;
};

struct Named {
    const char* name;
    KeyPress press;
};
const Named LEFT{"left", {SCAN_LEFT, 0}}, RIGHT{"right", {SCAN_RIGHT, 0}},
    TURN{"kp5", {SCAN_KEYPAD_5, 0}}, DROP{"space", {SCAN_SPACE, ' '}}, UP{"up", {SCAN_UP, 0}},
    SPEND{"enter", {SCAN_ENTER, CHARACTER_ENTER}}, START{"enter", {SCAN_ENTER, CHARACTER_ENTER}},
    QUIT{"q", {SCAN_Q, 'q'}};

constexpr int64_t START_MS = 1500;
int fourRowClears = 0;

bool filled(int column, int row) {
    return board[cellIndex(column, row)] != CELL_EMPTY;
}

// The usual measures of a well: lower, flatter, fewer holes; rows cleared
// four at a time are worth far more than singly.
double judge() {
    int lines = 0;
    bool full[BOARD_ROWS] = {};
    for (int row = WELL_FIRST_ROW; row <= WELL_LAST_ROW; row++) {
        full[row] = true;
        for (int c = WELL_FIRST_COLUMN; c <= WELL_LAST_COLUMN; c++)
            full[row] = full[row] && filled(c, row);
        lines += full[row];
    }
    int heights[WELL_LAST_COLUMN + 1] = {};
    int holes = 0, lastColumn = 0;
    for (int c = WELL_FIRST_COLUMN; c <= WELL_LAST_COLUMN; c++) {
        int kept = 0;
        for (int row = WELL_LAST_ROW; row >= 0; row--) {
            if (row > 0 && full[row])
                continue;
            kept++;
            if (filled(c, row)) {
                heights[c] = kept;
                if (c == WELL_LAST_COLUMN)
                    lastColumn++;
            }
        }
        int seen = 0;
        for (int row = WELL_LAST_ROW; row >= 0; row--) {
            if (row > 0 && full[row])
                continue;
            seen++;
            if (!filled(c, row) && seen < heights[c])
                holes++;
        }
    }
    int total = 0, bumps = 0, highest = 0;
    for (int c = WELL_FIRST_COLUMN; c <= WELL_LAST_COLUMN; c++) {
        total += heights[c];
        highest = std::max(highest, heights[c]);
        if (c > WELL_FIRST_COLUMN && c < WELL_LAST_COLUMN)
            bumps += std::abs(heights[c] - heights[c - 1]);
    }
    double score = -0.51 * total - 0.36 * 10 * holes - 0.18 * bumps;
    score += lines == 4 ? 40 : highest > 12 ? 3 * lines : -2 * lines;
    if (highest < 14)
        score -= 4 * lastColumn;
    return score;
}

int typeAtSpawn() {
    for (int row = 0; row <= 1; row++)
        for (int c = WELL_FIRST_COLUMN; c <= WELL_LAST_COLUMN; c++)
            for (int t = 0; t < PIECE_TYPES; t++)
                if (board[cellIndex(c, row)] == PIECE_COLOUR[t])
                    return t;
    return -1;
}

std::vector<const Named*> bestMoves(int type) {
    Board saved;
    std::memcpy(saved, board, sizeof saved);
    std::vector<const Named*> best = {&DROP};
    double bestScore = -1e9;
    for (int turns = 0; turns < ROTATIONS; turns++)
        for (int column = WELL_FIRST_COLUMN - 2; column <= WELL_LAST_COLUMN + 2; column++) {
            std::memcpy(board, saved, sizeof saved);
            Piece piece;
            initialisePiece(piece, type);
            std::vector<const Named*> keys;
            bool fits = true;
            for (int t = 0; t < turns && fits; t++) {
                fits = moveTo(piece, piece.column, piece.row, (piece.rotation + 1) % 4);
                keys.push_back(&TURN);
            }
            while (fits && piece.column != column) {
                bool left = column < piece.column;
                fits = moveTo(piece, piece.column + (left ? -1 : 1), piece.row, piece.rotation);
                keys.push_back(left ? &LEFT : &RIGHT);
            }
            if (!fits)
                continue;
            while (moveTo(piece, piece.column, piece.row + 1, piece.rotation)) {
            }
            keys.push_back(&DROP);
            double score = judge();
            if (score > bestScore) {
                bestScore = score;
                best = keys;
            }
        }
    std::memcpy(board, saved, sizeof saved);
    return best;
}

// The headless backend's virtual clock, with presses decided as the run goes.
class BotBackend : public Backend {
  public:
    explicit BotBackend(const Plan& plan) : plan_(plan) { press(START_MS, START); }

    int64_t now() override { return clock_; }
    void sleepUntil(int64_t until, bool wakeOnKey) override {
        int64_t target = until;
        if (wakeOnKey && !queue_.empty())
            target = std::min(target, std::max(clock_, queue_.front().ns));
        clock_ = std::max(clock_, std::min(target, clock_ + NS_PER_SECOND));
        poll();
    }
    void poll() override {
        while (!queue_.empty() && queue_.front().ns <= clock_) {
            pushKeyPress(queue_.front().press);
            queue_.pop_front();
        }
        think();
    }
    uint32_t secondsOfDay() override {
        return plan_.timeOfDay + static_cast<uint32_t>(clock_ / NS_PER_SECOND);
    }

  private:
    void press(int64_t ms, const Named& key) {
        queue_.push_back({ms * NS_PER_MS, key.press});
        lastPress_ = ms * NS_PER_MS;
        std::printf("%lld %s\n", static_cast<long long>(ms), key.name);
    }

    void think() {
        // A game over waits for a key; any but Esc starts the next game.
        if (queue_.empty() && clock_ - lastPress_ > 30 * NS_PER_SECOND) {
            std::fputs("a game over: space starts the next game\n", stderr);
            press(clock_ / NS_PER_MS + 1, DROP);
        }
        if (randomState == seen_ || !queue_.empty())
            return;
        int type = typeAtSpawn();
        if (type < 0)
            return;
        seen_ = randomState;
        if (gameState.bonusRows > bonusRows_)
            fourRowClears++;
        bonusRows_ = gameState.bonusRows;
        // A whole millisecond later, so that the script gives the same run.
        int64_t ms = clock_ / NS_PER_MS + 1;
        if (pieces_++ == plan_.pieces) {
            press(ms, QUIT);
            return;
        }
        // The level change fades out and in, throwing keys away meanwhile.
        if (pieces_ == plan_.upAt) {
            press(ms, UP);
            ms += 2000;
        }
        if (plan_.spend && gameState.bonusRows > 0 && !spent_) {
            spent_ = true;
            press(ms, SPEND);
            return;
        }
        for (const Named* key : bestMoves(type))
            press(ms, *key);
    }

    Plan plan_;
    int64_t clock_ = 0;
    int64_t lastPress_ = 0;
    std::deque<ScriptedKey> queue_;
    uint32_t seen_ = 1;
    int pieces_ = 0;
    bool spent_ = false;
    int bonusRows_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    Plan plan;
    std::string dir;
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        if (option == "--time-of-day" && i + 1 < argc)
            plan.timeOfDay = static_cast<uint32_t>(std::atol(argv[++i]));
        else if (option == "--pieces" && i + 1 < argc)
            plan.pieces = std::atoi(argv[++i]);
        else if (option == "--up-at" && i + 1 < argc)
            plan.upAt = std::atoi(argv[++i]);
        else if (option == "--spend")
            plan.spend = true;
        else
            dir = option;
    }
    if (dir.empty()) {
        std::fputs("usage: golden_bot [--time-of-day S] [--pieces N] [--up-at N] [--spend] DIR\n",
                   stderr);
        return 2;
    }
    useBackend(new BotBackend(plan));
    setFileDirectory(dir);
    setDataDirectories({KAPLIX_PICTURE_DIR});
    setEndHandler([](EndReason) {
        std::fprintf(stderr, "score %d, rows %d, four-row clears %d\n", gameState.score,
                     gameState.rowsCleared, fourRowClears);
    });
    setQuitHandler([] {
        shutDown();
        exitProgram(0);
    });
    initialiseGlobals();
    runGame();
}
