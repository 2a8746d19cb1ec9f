// The title menu on the virtual clock: its marks, toggles and results, the
// cycling glow, and what the start-up and the shutdown make of its choices.

#include "display/palette.h"
#include "flow/title_menu.h"
#include "machine/timing.h"
#include "state/artwork.h"
#include "state/game_state.h"
#include "state/screen_layout.h"
#include "tests/support.h"

#include <array>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

// Runs the title menu on scripted keys and checks what it returns, stores and draws. titleScreen
// builds the expected frame from the stored picture and turnedBy works out the expected palette,
// whose colours lie directly behind the picture's pixels. The glow test hooks recordUpload in as
// the upload observer, which appends to the shared uploads vector, so the vector is cleared before
// the menu starts and the observer removed after it. The last two tests run the whole program on a
// script, then read its final state and the KAPLIX.CFG it leaves.
const uint8_t* const TitlePalette = TitlePicture + TITLE_PIXELS;

// The title picture with exactly one level square inverted and each
// indicator painted by its option byte.
std::vector<uint8_t> titleScreen(int level, OptionFlags options) {
    std::vector<uint8_t> screen(TitlePicture, TitlePicture + TITLE_PIXELS);
    // XOR with 15 flips the low four bits, so colour 12 becomes 3 and a second pass would restore
    // it. The level must have a button of its own: callers pass the level expected after the menu,
    // such as 0 for a damaged 200.
    for (int y = 0; y < LEVEL_BUTTON_SIZE; y++)
        for (int x = 0; x < LEVEL_BUTTON_SIZE; x++)
            screen[screenAt(levelButtonX(level) + x, LEVEL_BUTTON_ROW.y + y)] ^= 15;
    // The flags are negative: a set flag means the option is off and its square is filled with 0,
    // a clear one gives 12.
    auto paint = [&](int labelX, bool off) {
        for (int y = 0; y < INDICATOR_SIZE; y++)
            for (int x = 0; x < INDICATOR_SIZE; x++)
                screen[screenAt(indicatorX(labelX) + x, INDICATOR_Y + y)] = off ? 0 : 12;
    };
    paint(QUICK_FADE_LABEL_X, options.quickFadeOff);
    paint(SMOOTH_LABEL_X, options.smoothOff);
    paint(QUICK_ERASE_LABEL_X, options.quickEraseOff);
    return screen;
}

// One palette upload, with its bytes copied, and the number of the refresh in which it came.
struct Upload {
    std::array<uint8_t, PALETTE_BYTES> colours;
    int64_t refresh;
};
std::vector<Upload> uploads;

// The bytes are copied because the colours go on turning: a kept pointer could show a later state
// than the one uploaded.
void recordUpload(const uint8_t* palette) {
    Upload upload;
    std::memcpy(upload.colours.data(), palette, PALETTE_BYTES);
    upload.refresh = refreshIndex(machineNanoseconds());
    uploads.push_back(upload);
}

// Whether the palette holds the stored title colours turned n steps.
bool turnedBy(const uint8_t* palette, int n) {
    for (int entry = 0; entry < 256; entry++) {
        int j = entry - TITLE_CYCLE_FIRST;
        // After n turns, place j of the cycle holds the stored colour of place j - n, wrapped
        // round; entries outside the cycle must be unchanged. The remainder of a negative number
        // is negative or zero in C++, so the cycle length is added and the remainder taken again.
        // For j = 0 and n = 1 this gives the last place of the cycle.
        int from = j >= 0 && j < TITLE_CYCLE_ENTRIES
                       ? TITLE_CYCLE_FIRST + ((j - n) % TITLE_CYCLE_ENTRIES + TITLE_CYCLE_ENTRIES) %
                                                 TITLE_CYCLE_ENTRIES
                       : entry;
        if (std::memcmp(palette + 3 * entry, TitlePalette + 3 * from, 3) != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(TitleMenu, KeysChooseTheLevelAndSwitchTheOptionsUntilEnterOrEsc) {
    struct Case {
        const char* what;
        int16_t level;
        OptionFlags options;
        std::vector<std::string> keys;
        MenuResult result;
        int16_t levelAfter;
        // Quick Fade is the second flag and true means off, so f pressed once from {} gives
        // {false, true, false}.
        OptionFlags optionsAfter;
    };
    const Case cases[] = {
        {"Enter alone keeps the level", 4, {}, {"enter"}, MenuResult::Enter, 4, {}},
        {"7 moves the mark from 4", 4, {}, {"7", "enter"}, MenuResult::Enter, 7, {}},
        {"7 twice is 7 once", 4, {}, {"7", "7", "enter"}, MenuResult::Enter, 7, {}},
        {"the digit of the level changes nothing", 4, {}, {"4", "enter"}, MenuResult::Enter, 4, {}},
        {"the last digit counts", 0, {}, {"3", "9", "1", "enter"}, MenuResult::Enter, 1, {}},
        {"capitals, cursor, function and other keys are ignored",
         4,
         {},
         {"F", "S", "E", "up", "down", "left", "right", "kp5", "f1", "f10", "space", "kp+",
          "scan:28:char:0", "scan:2:char:33", "enter"},
         MenuResult::Enter,
         4,
         {}},
        {"f, s and e switch their options off",
         0,
         {},
         {"f", "s", "e", "enter"},
         MenuResult::Enter,
         0,
         {true, true, true}},
        {"f twice leaves Quick Fade on", 0, {}, {"f", "f", "enter"}, MenuResult::Enter, 0, {}},
        {"an option that is off shows as off",
         0,
         {true, false, true},
         {"enter"},
         MenuResult::Enter,
         0,
         {true, false, true}},
        {"the first press switches an option that is off on",
         0,
         {true, false, true},
         {"s", "e", "f", "enter"},
         MenuResult::Enter,
         0,
         {false, true, false}},
        {"Esc ends it and leaves the choices",
         3,
         {},
         {"f", "6", "esc"},
         MenuResult::Esc,
         6,
         {false, true, false}},
        {"Esc is told by its scan code", 2, {}, {"scan:1:char:0"}, MenuResult::Esc, 2, {}},
        {"any key with character 13 is Enter", 2, {}, {"scan:0:char:13"}, MenuResult::Enter, 2, {}},
        {"a digit is told by its character",
         0,
         {},
         {"scan:79:char:53", "enter"},
         MenuResult::Enter,
         5,
         {}},
        {"a damaged level starts the menu at 0", 200, {}, {"enter"}, MenuResult::Enter, 0, {}},
        {"from a damaged level a digit marks only its button",
         200,
         {},
         {"5", "enter"},
         MenuResult::Enter,
         5,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ScriptedKey> keys;
        // The keys come 20 apart, in the order listed, starting at 100.
        for (size_t i = 0; i < c.keys.size(); i++)
            keys.push_back(keyAt(100 + 20 * static_cast<int64_t>(i), c.keys[i]));
        startHeadless(keys);
        flushKeys();
        // Level and options are set after the start-up, so that the menu finds the values of this
        // case.
        gameState.level = c.level;
        optionFlags = c.options;
        EXPECT_EQ(titleMenu(), c.result);
        EXPECT_EQ(gameState.level, c.levelAfter);
        EXPECT_EQ(optionFlags, c.optionsAfter);
        EXPECT_EQ(keysPendingCount(), 0) << "every key was read, one a pass";
        // The comparison reads FRAME_BUFFER_SIZE bytes from a vector of TITLE_PIXELS, so the
        // picture must fill the whole frame. The vector is a temporary, but it lives until the
        // comparison is done.
        EXPECT_TRUE(std::memcmp(FrameBuffer, titleScreen(c.levelAfter, c.optionsAfter).data(),
                                FRAME_BUFFER_SIZE) == 0);
    }
}

// Each pass uploads, at the start of its own refresh, the colours turned once
// more than the pass before; the first shows the stored ones.
TEST(TitleMenu, TheGlowTurnsOneEntryAPassAndOnePassARefresh) {
    // Counts the places of the cycle whose stored colour differs from that of the first. Were
    // there none, turnedBy would accept any n and the checks below would prove nothing.
    int differing = 0;
    for (int j = 1; j < TITLE_CYCLE_ENTRIES; j++)
        differing += std::memcmp(TitlePalette + 3 * (TITLE_CYCLE_FIRST + j),
                                 TitlePalette + 3 * TITLE_CYCLE_FIRST, 3) != 0;
    ASSERT_GT(differing, 0) << "a glow of one colour would show no turn";

    startHeadless({keyAt(1000, "enter")});
    uploads.clear();
    setUploadObserver(recordUpload);
    titleMenu();
    setUploadObserver(nullptr);

    // Stops here if there are too few uploads, as the loop below would pass on an empty list.
    ASSERT_GE(uploads.size(), 70u);
    for (size_t n = 0; n < uploads.size(); n++) {
        EXPECT_TRUE(turnedBy(uploads[n].colours.data(), static_cast<int>(n))) << n;
        EXPECT_EQ(uploads[n].refresh, uploads[0].refresh + static_cast<int64_t>(n)) << n;
    }
    // Upload n shows n turns, so the last of 70 shows 69, while the palette in memory must already
    // stand at 70.
    EXPECT_TRUE(turnedBy(Palette, static_cast<int>(uploads.size())))
        << "the pass that read Enter turned the colours too";
    // Rejecting one turn more shows that neighbouring steps can be told apart here, so the match
    // above fixes the count.
    EXPECT_FALSE(turnedBy(Palette, static_cast<int>(uploads.size()) + 1));
}

// A level chosen before Esc is dropped by the shutdown; options switched
// before it are kept and saved.
TEST(TitleMenu, EscInTheFirstMenuDropsTheLevelButKeepsTheOptions) {
    // f and s are pressed once and end switched off; e is pressed twice and is on again, which
    // gives 1, 1, 0. The 6 must not show up in either level.
    HeadlessRun run = runKaplix("400 6 f e e s esc\n", 60000);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.state["end"], "exit");
    EXPECT_EQ(run.state["level"], 0);
    EXPECT_EQ(run.state["startLevel"], 0);
    EXPECT_EQ(run.state["options"], nlohmann::json::array({1, 1, 0}));
    // The file is four bytes, the three option flags and then the start level. The length is given
    // because a zero byte would otherwise end the string early.
    EXPECT_EQ(readFile(run.dir + "/KAPLIX.CFG"), std::string("\1\1\0\0", 4));
}

// After a game, Esc in the menu ends the run with the start level of that
// game: the digit pressed in the second menu is dropped.
TEST(TitleMenu, EscInALaterMenuKeepsTheStartLevelOfTheGameBefore) {
    // The first line starts a game at level 3, the second leaves it, and the third picks 8 in the
    // menu that follows and ends the run.
    HeadlessRun run = runKaplix("400 3 enter\n1500 esc\n3000 8 esc\n", 60000);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.state["end"], "exit");
    EXPECT_EQ(run.state["startLevel"], 3);
    // All options are on and the last byte is the 3 of the game played, not the 8.
    EXPECT_EQ(readFile(run.dir + "/KAPLIX.CFG"), std::string("\0\0\0\3", 4));
}
