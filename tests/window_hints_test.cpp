// What the window says over the picture to help a player: the title's hint
// for a newcomer's first games (counted in a small file), the hint while
// initials are asked, the key help on F1, and clicks on the title's buttons
// pressing their keys. None of it ever reaches the game's screen.
#include "backends/window/window_hints.h"
#include "state/screen_layout.h"
#include "window_support.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

class WindowOverlayTest : public WindowBackendTest {};

// Two whole refreshes: the frame of the game's latest word has been shown.
void shown() {
    waitNextRetrace();
    waitNextRetrace();
}

// From the title into a game, as the title menu and the initials tell it.
void startAGame() {
    awaitFromPlayer(Awaiting::TitleMenu);
    shown();
    awaitFromPlayer(Awaiting::Play);
    shown();
}

void click(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    event.button.windowID = SDL_GetWindowID(gameWindow());
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

// The window's point over the middle of a pixel of the 320 x 200 screen: the
// default 960 x 720 window shows each as 3 x 3.6.
void clickScreen(int x, int y) {
    click(x * 3 + 1, (y * 36 + 18) / 10);
}

} // namespace

TEST_F(WindowOverlayTest, TheTitlesHintIsDrawnOverTheTopOfThePictureNeverInTheScreen) {
    showQuadrants();
    Shown before = readShown();
    uint8_t screen[FRAME_BUFFER_SIZE];
    std::memcpy(screen, FrameBuffer, sizeof screen);
    awaitFromPlayer(Awaiting::TitleMenu);
    shown();
    EXPECT_EQ(windowHintShown(), overlayHint(Awaiting::TitleMenu, true));
    EXPECT_NE(windowHintShown().find("Enter starts a game"), std::string::npos);
    Shown hinted = readShown();
    EXPECT_EQ(std::memcmp(screen, FrameBuffer, sizeof screen), 0) << "the screen holds no hint";
    // Dimmed with lettering at the top; the bottom as it was.
    int differing = 0;
    for (int x = 0; x < hinted.width; x++)
        differing += hinted.at(x, hinted.height / 40) != before.at(x, hinted.height / 40);
    EXPECT_GT(differing, hinted.width / 2);
    EXPECT_EQ(hinted.at(hinted.width / 4, hinted.height - 4),
              before.at(hinted.width / 4, hinted.height - 4));
    awaitFromPlayer(Awaiting::Play);
    shown();
    EXPECT_EQ(windowHintShown(), "");
    EXPECT_EQ(readShown().pixels, before.pixels);
}

TEST(WindowHints, TheTitlesHintLastsTheFirstGamesCountedBesideTheWindowsPlace) {
    std::string directory = temporaryDirectory();
    WindowSetup setup;
    setup.hintsFile = directory + "/hints.state";
    Backend* backend = startWindow(setup);
    ASSERT_NE(backend, nullptr);
    showQuadrants();
    for (int game = 1; game <= GAMES_WITH_TITLE_HINT; game++) {
        awaitFromPlayer(Awaiting::TitleMenu);
        shown();
        EXPECT_NE(windowHintShown(), "") << "game " << game;
        awaitFromPlayer(Awaiting::Play);
        shown();
        EXPECT_EQ(contentsOf(setup.hintsFile), std::to_string(game) + "\n");
    }
    awaitFromPlayer(Awaiting::TitleMenu);
    shown();
    EXPECT_EQ(windowHintShown(), "") << "the title says nothing any more";
    // The initials are a newcomer's trap whenever they come.
    awaitFromPlayer(Awaiting::Initials);
    shown();
    EXPECT_NE(windowHintShown().find("three initials"), std::string::npos);
    EXPECT_NE(windowHintShown().find("Q and R too"), std::string::npos);
    delete backend;

    // The next start remembers; no more is written.
    backend = startWindow(setup);
    ASSERT_NE(backend, nullptr);
    showQuadrants();
    startAGame();
    awaitFromPlayer(Awaiting::TitleMenu);
    shown();
    EXPECT_EQ(windowHintShown(), "");
    EXPECT_EQ(contentsOf(setup.hintsFile), std::to_string(GAMES_WITH_TITLE_HINT) + "\n");
    delete backend;

    // A damaged count is named, and the hint comes back rather than never.
    std::ofstream(setup.hintsFile) << "lots\n";
    testing::internal::CaptureStderr();
    backend = startWindow(setup);
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(said, "kaplix: " + setup.hintsFile +
                        ": not a count of games; the title's hint is shown again\n");
    showQuadrants();
    awaitFromPlayer(Awaiting::TitleMenu);
    shown();
    EXPECT_NE(windowHintShown(), "");
    startAGame();
    EXPECT_EQ(contentsOf(setup.hintsFile), "1\n");
    delete backend;
}

TEST(WindowHints, TheCountReadsOnlyACount) {
    for (const char* bad : {"", "\n", "x\n", "-1\n", "1 2\n", "12345678901\n"}) {
        int games = -1;
        std::string why;
        EXPECT_FALSE(parseGamesStarted(bad, games, why)) << bad;
    }
    int games = -1;
    std::string why;
    ASSERT_TRUE(parseGamesStarted(formatGamesStarted(2), games, why));
    EXPECT_EQ(games, 2);
}

TEST_F(WindowOverlayTest, F1ShowsTheKeyHelpHoldingTheGameUntilAnyKey) {
    showQuadrants();
    Shown before = readShown();
    pushKey(SDL_SCANCODE_F1, SDLK_F1);
    EXPECT_FALSE(keyPending()) << "the game never sees F1";
    EXPECT_TRUE(windowKeyHelpShown());
    Shown help = readShown();
    EXPECT_NE(help.pixels, before.pixels);
    EXPECT_LT(help.at(2, 2) & 0xFF, before.at(2, 2) & 0xFF) << "the picture is dimmed";
    // The machine is held: its clock stands still while the help is up.
    int64_t held = backend_->now();
    pushKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
    EXPECT_EQ(backend_->now(), held);
    EXPECT_FALSE(keyPending()) << "the key that puts the help away does nothing else";
    EXPECT_FALSE(windowKeyHelpShown());
    shown();
    EXPECT_EQ(readShown().pixels, before.pixels);
    // F1 again puts it away too.
    pushKey(SDL_SCANCODE_F1, SDLK_F1);
    EXPECT_FALSE(keyPending());
    EXPECT_TRUE(windowKeyHelpShown());
    pushKey(SDL_SCANCODE_F1, SDLK_F1);
    EXPECT_FALSE(keyPending());
    EXPECT_FALSE(windowKeyHelpShown());
}

namespace {

KeyBinding bound(const char* text) {
    KeyBinding binding{};
    std::string why, part;
    EXPECT_TRUE(parseKeyBinding(text, binding, why, part)) << why;
    return binding;
}

std::vector<std::string> helpLines() {
    std::vector<std::string> lines;
    std::string help = keyHelp();
    for (size_t from = 0; from <= help.size();) {
        size_t end = std::min(help.find('\n', from), help.size());
        lines.push_back(help.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

// The key help names the keys that press each of the game's keys now: the
// default binding's Right Ctrl, a player's own, and not a key bound away.
TEST(KeyHelp, NamesTheKeysBoundForEachAction) {
    const struct {
        const char* what;
        std::vector<const char*> bindings;
        std::vector<const char*> lines, notLines;
    } cases[] = {
        {"the default binding",
         {DEFAULT_BINDING},
         {"  Keypad 5, Right Ctrl  turn", "  Left, Right move the piece", "  Space, Down drop",
          "  R           start again", "  Enter       start a game"},
         {}},
        {"no bindings", {}, {"  Keypad 5    turn"}, {"  Keypad 5, Right Ctrl  turn"}},
        {"a player's own",
         {"X kp5", "Space none", "Left Shift space", "Z left", "Keypad 5 q"},
         {"  X           turn", "  Left Shift, Down  drop", "  Left, Z, Right  move the piece",
          "  Q, Keypad 5 quit"},
         {"  Space, Down drop"}},
        {"an action left without a key", {"Up none"}, {"  no key      next level"}, {}},
        {"more keys than a line holds",
         {"A kp5", "B kp5", "C kp5", "D kp5", "E kp5", "Left Ctrl kp5", "Left Alt kp5"},
         {"  Keypad 5, A, B, C, D, E, Left Ctrl,", "  Left Alt    turn"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<KeyBinding> bindings;
        for (const char* text : c.bindings)
            bindings.push_back(bound(text));
        setKeyBindings(bindings);
        std::vector<std::string> lines = helpLines();
        for (const char* line : c.lines)
            EXPECT_TRUE(hasLine(lines, line)) << line << "\n" << keyHelp();
        for (const char* line : c.notLines)
            EXPECT_FALSE(hasLine(lines, line)) << line;
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), 40u) << line;
        // The picture's 200 rows hold 20 lines of the font.
        EXPECT_LE(lines.size(), 20u);
    }
    setKeyBindings({});
}

namespace {

struct ClickCase {
    int x, y; // on the 320 x 200 screen
    std::optional<KeyPress> press;
};

const ClickCase CLICKS[] = {
    {160, 60, KeyPress{SCAN_ENTER, CHARACTER_ENTER}}, // the logo
    {levelButtonX(0) + 8, LEVEL_BUTTON_ROW.y + 8, KeyPress{11, '0'}},
    {levelButtonX(3), LEVEL_BUTTON_ROW.y, KeyPress{4, '3'}},
    {levelButtonX(9) + LEVEL_BUTTON_SIZE - 1, LEVEL_BUTTON_ROW.bottom(), KeyPress{10, '9'}},
    {QUICK_FADE_LABEL_X + 4, OPTION_ROW_Y + 8, KeyPress{33, QUICK_FADE_KEY}},
    {SMOOTH_LABEL_X + OPTION_BUTTON_WIDTH - 1, OPTION_ROW_Y + 8, KeyPress{31, SMOOTH_KEY}},
    {QUICK_ERASE_LABEL_X + 40, OPTION_ROW_Y + 15, KeyPress{18, QUICK_ERASE_KEY}},
    {LEVEL_LABEL_X + 4, LEVEL_BUTTON_ROW.y + 8, std::nullopt}, // the level label
    {levelButtonX(0) - 1, LEVEL_BUTTON_ROW.y + 8, std::nullopt},
    {QUICK_FADE_LABEL_X - 1, OPTION_ROW_Y + 8, std::nullopt},
};

} // namespace

TEST_F(WindowOverlayTest, AClickOnATitleButtonPressesItsKey) {
    showQuadrants();
    awaitFromPlayer(Awaiting::TitleMenu);
    shown();
    for (const ClickCase& c : CLICKS) {
        SCOPED_TRACE("click at " + std::to_string(c.x) + "," + std::to_string(c.y));
        clickScreen(c.x, c.y);
        ASSERT_EQ(keyPending(), c.press.has_value());
        if (c.press) {
            KeyPress press = readKey();
            EXPECT_EQ(press.scan, c.press->scan);
            EXPECT_EQ(press.character, c.press->character);
        }
    }
    // On the black bars of a wider window, and anywhere once the game plays.
    SDL_SetWindowSize(gameWindow(), 1280, 720);
    shown();
    click(100, 360);
    EXPECT_FALSE(keyPending());
    click(640, 300);
    EXPECT_TRUE(keyPending()) << "the logo, where the picture is now";
    readKey();
    awaitFromPlayer(Awaiting::Play);
    shown();
    click(640, 300);
    EXPECT_FALSE(keyPending());
}
