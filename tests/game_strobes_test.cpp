// The game's own strobes, filmed refresh by refresh on the virtual clock and
// passed through the flash limiter as the window and the page pass them, in
// both settings, on a host that shows every refresh and on a busy one that
// shows only some: no block may flash more than three times in any second.
// The game itself keeps every strobe as designed.

#include "backends/presentation/flash_limiter.h"
#include "backends/window/window_present.h"
#include "display/fatal_exit.h"
#include "display/game_over.h"
#include "display/palette.h"
#include "display/well.h"
#include "flow/title_menu.h"
#include "machine/timing.h"
#include "rules/bonus_rows.h"
#include "rules/level_screen.h"
#include "rules/line_clear.h"
#include "state/board.h"
#include "state/game_state.h"
#include "tests/flash_count.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t A_DAY_NS = 24LL * 3600 * NS_PER_SECOND;

// One way of showing the frames: a limiter (or none, for the game's own
// strobes) and the refreshes at which the host shows a frame.
struct Viewer {
    const char* name;
    std::unique_ptr<FlashLimiter> limiter;
    bool busy; // shows a frame after 1 to 12 refreshes, as a loaded host does
    FlashCount count;
    int64_t nextShown = 0;
    uint32_t lcg = 12345;

    // The frame in its colours, and as the display holds it.
    void show(const std::vector<uint32_t>& frame, const uint8_t* indices, const uint32_t* palette,
              int width, int height, int64_t refresh) {
        if (refresh < nextShown)
            return;
        if (busy) {
            lcg = lcg * 1103515245u + 12345u;
            nextShown = refresh + 1 + (lcg >> 16) % 12;
        }
        std::vector<uint32_t> shown = frame;
        if (limiter)
            limiter->filter(indices, palette, width, height, refresh, shown.data());
        count.show(shown, width, height, refresh);
    }
};

// The headless machine, filming what the display shows at each refresh: the
// state the game left when the refresh's picture began, passed to every
// viewer.
class StrobeCamera : public Backend {
  public:
    StrobeCamera(const std::vector<ScriptedKey>& keys)
        : inner_(createHeadlessBackend({keys, A_DAY_NS, 0})) {
        viewers_.push_back({"game", nullptr, false, {}});
        viewers_.push_back(
            {"general", std::make_unique<FlashLimiter>(FlashSetting::General), false, {}});
        viewers_.push_back(
            {"reduced", std::make_unique<FlashLimiter>(FlashSetting::Reduced), false, {}});
        viewers_.push_back(
            {"busy general", std::make_unique<FlashLimiter>(FlashSetting::General), true, {}});
        viewers_.push_back(
            {"busy reduced", std::make_unique<FlashLimiter>(FlashSetting::Reduced), true, {}});
    }
    int64_t now() override { return inner_->now(); }
    void sleepUntil(int64_t until, bool wakeOnKey) override {
        int64_t from = now();
        inner_->sleepUntil(until, wakeOnKey);
        film(from, now());
    }
    void poll() override { inner_->poll(); }
    uint32_t secondsOfDay() override { return inner_->secondsOfDay(); }

    // "name: game G, general N, ..." in flashes a second at the most.
    std::string report() const {
        std::string line;
        for (const Viewer& viewer : viewers_)
            line += std::string(line.empty() ? "" : ", ") + viewer.name + " " +
                    std::to_string(viewer.count.flashes());
        return line;
    }
    bool safe() const {
        for (const Viewer& viewer : viewers_)
            if (viewer.limiter && viewer.count.flashes() > FlashLimiter::FLASHES_PER_SECOND)
                return false;
        return true;
    }
    int gameFlashes() const { return viewers_[0].count.flashes(); }

  private:
    void film(int64_t from, int64_t to) {
        for (int64_t refresh = refreshIndex(from); retraceEnd(refresh) <= to; refresh++) {
            if (retraceEnd(refresh) <= from)
                continue;
            Frame frame = machineFrame();
            int width = 0, height = 0;
            frameColours(frame, pixels_, width, height);
            uint32_t palette[FlashLimiter::PALETTE_SIZE];
            const uint8_t* indices = frameIndices(frame, page_, palette, width, height);
            for (Viewer& viewer : viewers_)
                viewer.show(pixels_, indices, palette, width, height, refresh);
        }
    }

    std::unique_ptr<Backend> inner_;
    std::vector<Viewer> viewers_;
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> page_;
};

StrobeCamera* camera = nullptr;

// The first level's screen faded in, with blocks in the lower half of the well.
void startOnTheLevelScreen(const std::vector<ScriptedKey>& keys = {}) {
    camera = new StrobeCamera(keys);
    startMachine(camera);
    gameState.recordScore = 1 << 30;
    setGraphicsMode();
    resetBoard();
    drawLevelScreen();
    fadeIn();
    fillWell({"..3456....", ".123456.12", "1234.60123", "345601234.", ".123456012", "23456.1234",
              "456012.456", "6012345.01", "12.4560123", "3456012.45"});
    invalidateShadow();
    redrawWell();
}

// A second and a half more, for a held block to catch up.
void watchTheAftermath() {
    for (int i = 0; i < 105; i++)
        waitWholeRetrace();
}

void fillBottomRows(int rows) {
    for (int row = WELL_LAST_ROW - rows + 1; row <= WELL_LAST_ROW; row++)
        for (int column = WELL_FIRST_COLUMN; column <= WELL_LAST_COLUMN; column++)
            board[cellIndex(column, row)] = CellCode(column % 7);
    invalidateShadow();
    redrawWell();
}

struct Strobe {
    const char* name;
    std::function<void()> run;
    int64_t escapeMs = 0; // when Esc ends it, if it waits for a key
};

} // namespace

TEST(GameStrobes, NoneReachesTheScreenAtMoreThanThreeFlashesASecond) {
    const Strobe strobes[] = {
        {"four rows: the fade to white and back", [] { awardBonus(); }},
        {"four rows, Quick Fade off",
         [] {
             optionFlags.quickFadeOff = true;
             awardBonus();
         }},
        {"a row cleared with Smooth (the slide)",
         [] {
             fillBottomRows(1);
             clearFullRows();
         }},
        {"a row cleared, Smooth and Quick Erase off (the blink)",
         [] {
             optionFlags.smoothOff = true;
             optionFlags.quickEraseOff = true;
             fillBottomRows(1);
             clearFullRows();
         }},
        {"four bonus rows spent (the band)",
         [] {
             gameState.bonusRows = 4;
             spendBonusRows();
         }},
        {"the game over with Smooth", [] { showGameOver(); }},
        {"the game over without Smooth",
         [] {
             optionFlags.smoothOff = true;
             showGameOver();
         }},
        {"a level change", [] { raiseLevel(); }},
        {"the title's glow", [] { titleMenu(); }, 4000},
    };
    for (const Strobe& strobe : strobes) {
        SCOPED_TRACE(strobe.name);
        std::vector<ScriptedKey> keys;
        if (strobe.escapeMs)
            keys.push_back(keyAt(strobe.escapeMs, "esc"));
        startOnTheLevelScreen(keys);
        strobe.run();
        watchTheAftermath();
        std::printf("%s: %s\n", strobe.name, camera->report().c_str());
        EXPECT_TRUE(camera->safe()) << camera->report();
    }
}

// The fatal flash ends the program at the key; the end handler reports.
TEST(GameStrobes, TheFatalFlashReachesTheScreenAtThreeFlashesASecondAtMost) {
    const Strobe strobes[] = {
        {"the fatal flash after a failed save",
         [] {
             setTextMode();
             printText("kaplix: cannot save /home/p/.local/share/kaplix/KAPLIX.HIS: No space "
                       "left on device");
         }},
        {"the fatal flash over a missing picture", [] { setGraphicsMode(); }},
    };
    for (const Strobe& strobe : strobes) {
        SCOPED_TRACE(strobe.name);
        EXPECT_EXIT(
            {
                startOnTheLevelScreen({keyAt(4000, "x")});
                strobe.run();
                static const char* name = strobe.name;
                name = strobe.name;
                setEndHandler([](EndReason) {
                    std::fprintf(stderr, "%s: %s (%s, the game at %s)\n", name,
                                 camera->report().c_str(), camera->safe() ? "safe" : "UNSAFE",
                                 camera->gameFlashes() > 10 ? "full speed" : "too slow");
                });
                fatalExit();
            },
            ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "\\(safe, the game at full speed\\)");
    }
}
