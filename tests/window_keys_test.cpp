// The window's keys on layouts other than the US one, from SDL's events as
// each layout sends them, and a held bound key repeating on the window's
// clock as keypad 5 does.

#include "backends/window/key_bindings.h"
#include "backends/window/window_keys.h"
#include "machine/key_repeat.h"
#include "tests/window_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr KeyPress TURN = {SCAN_KEYPAD_5, 0};
constexpr SDL_Keycode CYRILLIC_SHORT_I = 0x439;  // й, where Q is
constexpr SDL_Keycode CYRILLIC_KA = 0x43A;       // к, where R is
constexpr SDL_Keycode CYRILLIC_HA = 0x445;       // х, where [ is
constexpr SDL_Keycode GREEK_ALPHA = 0x3B1;       // α, where A is
constexpr SDL_Keycode GREEK_FINAL_SIGMA = 0x3C2; // ς, where W is

// SDL sends the text a key types right after the key.
void pushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    SDL_PushEvent(&event);
}

void pushKeyEvent(Uint32 type, SDL_Scancode position, SDL_Keycode symbol, bool repeat) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = position;
    event.key.keysym.sym = symbol;
    SDL_PushEvent(&event);
}

std::vector<KeyPress> pressesSoFar() {
    std::vector<KeyPress> presses;
    while (keyPending())
        presses.push_back(readKey());
    return presses;
}

KeyBinding bound(const char* text) {
    KeyBinding binding{};
    std::string why, part;
    EXPECT_TRUE(parseKeyBinding(text, binding, why, part)) << why;
    return binding;
}

class WindowKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowSetup setup;
        setup.bindings = {bound(DEFAULT_BINDING)};
        backend_ = startWindow(setup);
        ASSERT_NE(backend_, nullptr);
    }
    void TearDown() override { delete backend_; }

    Backend* backend_ = nullptr;
};

struct LayoutCase {
    const char* what;
    SDL_Scancode position;
    SDL_Keycode symbol; // SDL gives the digit row its digits on every layout
    Uint16 modifiers;
    const char* text; // nullptr: the key types nothing, or no text came
    KeyPress press;
};

// clang-format off
const LayoutCase LAYOUT_CASES[] = {
    {"US 3",                 SDL_SCANCODE_3, SDLK_3, KMOD_NONE,   "3",  {4, '3'}},
    {"US Shift+3",           SDL_SCANCODE_3, SDLK_3, KMOD_LSHIFT, "#",  {4, '#'}},
    {"AZERTY 3 typing \"",   SDL_SCANCODE_3, SDLK_3, KMOD_NONE,   "\"", {4, '3'}},
    {"AZERTY Shift+3",       SDL_SCANCODE_3, SDLK_3, KMOD_LSHIFT, "3",  {4, '3'}},
    {"AZERTY Shift+0",       SDL_SCANCODE_0, SDLK_0, KMOD_RSHIFT, "0",  {11, '0'}},
    {"German Shift+7 typing /", SDL_SCANCODE_7, SDLK_7, KMOD_LSHIFT, "/", {8, '&'}},
    {"a digit whose text never came", SDL_SCANCODE_5, SDLK_5, KMOD_LSHIFT, nullptr, {6, '%'}},
    {"AZERTY q where A is",  SDL_SCANCODE_A, SDLK_q, KMOD_NONE,   "q",  {SCAN_Q, 'q'}},
    {"Russian Shift+й",      SDL_SCANCODE_Q, CYRILLIC_SHORT_I, KMOD_LSHIFT, "Й", {SCAN_Q, 'Q'}},
    {"Russian Caps Lock й",  SDL_SCANCODE_Q, CYRILLIC_SHORT_I, KMOD_CAPS, "Й", {0, 'Q'}},
    {"Russian к",            SDL_SCANCODE_R, CYRILLIC_KA, KMOD_NONE,  "к",  {0, 'r'}},
    {"Russian х where [ is", SDL_SCANCODE_LEFTBRACKET, CYRILLIC_HA, KMOD_NONE, "х", {26, '['}},
    // The Greek layout's Q types ';': the letter keys before it told the
    // window that the layout is not a Latin one.
    {"Greek α",              SDL_SCANCODE_A, GREEK_ALPHA, KMOD_NONE, "α", {0, 'a'}},
    {"Greek ; where Q is",   SDL_SCANCODE_Q, SDLK_SEMICOLON, KMOD_NONE, ";", {0, 'q'}},
    {"Greek Shift+: where Q is", SDL_SCANCODE_Q, SDLK_SEMICOLON, KMOD_LSHIFT, ":", {SCAN_Q, 'Q'}},
    {"Greek ς where W is",   SDL_SCANCODE_W, GREEK_FINAL_SIGMA, KMOD_NONE, "ς", {0, 'w'}},
    {"Greek ; where ; is",   SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, ";", {39, ';'}},
    {"US q after Greek",     SDL_SCANCODE_Q, SDLK_q, KMOD_NONE,   "q",  {SCAN_Q, 'q'}},
};
// clang-format on

} // namespace

TEST_F(WindowKeysTest, EachLayoutsKeysReachTheGameAsTheTableHasThem) {
    for (const LayoutCase& c : LAYOUT_CASES) {
        SCOPED_TRACE(c.what);
        pushKey(c.position, c.symbol, c.modifiers);
        if (c.text)
            pushText(c.text);
        std::vector<KeyPress> presses = pressesSoFar();
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_EQ(presses[0].scan, c.press.scan);
        EXPECT_EQ(presses[0].character, c.press.character);
    }
}

// On a Latin layout a letter's place that types a punctuation mark is not
// taken for the letter of its place: AZERTY's M place types ','.
TEST_F(WindowKeysTest, ALatinLayoutsPunctuationOnALettersPlaceIsNoLetter) {
    pushKey(SDL_SCANCODE_E, SDLK_e);
    pushText("e");
    pushKey(SDL_SCANCODE_M, SDLK_COMMA);
    pushText(",");
    std::vector<KeyPress> presses = pressesSoFar();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].character, 'e');
}

// A replay's viewer presses its controls, never the game's keys: no binding
// changes them, and another alphabet's Q is the Q key.
TEST_F(WindowKeysTest, AReplaysKeysAreTheKeysThemselvesWhateverTheBindings) {
    setKeyBindings({bound("Space kp5"), bound("R none"), bound("4 esc")});
    const struct {
        const char* what;
        SDL_Scancode position;
        SDL_Keycode symbol;
        KeyPress game, replay;
    } cases[] = {
        {"Space bound", SDL_SCANCODE_SPACE, SDLK_SPACE, TURN, {SCAN_SPACE, ' '}},
        {"4 bound", SDL_SCANCODE_4, SDLK_4, {SCAN_ESC, CHARACTER_ESC}, {5, '4'}},
        {"Russian й", SDL_SCANCODE_Q, CYRILLIC_SHORT_I, {0, 'q'}, {SCAN_Q, 'q'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Keysym key{};
        key.scancode = c.position;
        key.sym = c.symbol;
        for (KeysFor keysFor : {KeysFor::Game, KeysFor::Replay}) {
            std::optional<KeyPress> press = translateKey(key, keysFor);
            KeyPress expected = keysFor == KeysFor::Game ? c.game : c.replay;
            ASSERT_TRUE(press.has_value());
            EXPECT_EQ(press->scan, expected.scan);
            EXPECT_EQ(press->character, expected.character);
        }
    }
    SDL_Keysym silenced{};
    silenced.scancode = SDL_SCANCODE_R;
    silenced.sym = SDLK_r;
    EXPECT_FALSE(translateKey(silenced, KeysFor::Game).has_value());
    EXPECT_TRUE(translateKey(silenced, KeysFor::Replay).has_value());
}

// A key whose text is awaited keeps its place among the keys after it.
TEST_F(WindowKeysTest, KeysPressedTogetherKeepTheirOrder) {
    pushKey(SDL_SCANCODE_3, SDLK_3, KMOD_LSHIFT);
    pushText("3");
    pushKey(SDL_SCANCODE_4, SDLK_4);
    pushKey(SDL_SCANCODE_E, SDLK_e);
    pushText("e");
    pushKey(SDL_SCANCODE_5, SDLK_5, KMOD_LSHIFT);
    pushText("5");
    std::vector<KeyPress> presses = pressesSoFar();
    ASSERT_EQ(presses.size(), 4u);
    EXPECT_EQ(presses[0].character, '3');
    EXPECT_EQ(presses[1].character, '4');
    EXPECT_EQ(presses[2].character, 'e');
    EXPECT_EQ(presses[3].character, '5');
}

// Counted on the window's clock as read after each look: whatever the host's
// speed, no repeat can be due before the delay from the push has passed.
TEST_F(WindowKeysTest, AHeldRightCtrlRepeatsOnTheWindowsClockAndStopsWhenLetGo) {
    int64_t pushed = machineNanoseconds();
    pushKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL, false);
    // The desktop's own repeats of a bound key are not the game's.
    pushKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL, true);
    std::vector<KeyPress> presses;
    int64_t seen = pushed;
    const int64_t giveUp = pushed + 20 * REPEAT_DELAY_NS;
    while (presses.size() < 4 && seen < giveUp) {
        waitNextRetrace();
        for (KeyPress press : pressesSoFar())
            presses.push_back(press);
        seen = machineNanoseconds();
        if (seen < pushed + REPEAT_DELAY_NS) {
            ASSERT_EQ(presses.size(), 1u) << "repeated before the delay";
        }
    }
    ASSERT_GE(presses.size(), 4u) << "repeats by " << (seen - pushed) / NS_PER_MS << " ms";
    for (KeyPress press : presses) {
        EXPECT_EQ(press.scan, TURN.scan);
        EXPECT_EQ(press.character, TURN.character);
    }

    pushKeyEvent(SDL_KEYUP, SDL_SCANCODE_RCTRL, SDLK_RCTRL, false);
    pressesSoFar();
    int64_t letGo = machineNanoseconds();
    while (machineNanoseconds() < letGo + 4 * REPEAT_INTERVAL_NS)
        waitNextRetrace();
    EXPECT_FALSE(keyPending()) << "no repeat once let go";
}

// An unbound key repeats as the desktop repeats it, and the focus going
// stops a bound key's repeat: its letting go is never heard.
TEST_F(WindowKeysTest, UnboundKeysRepeatAsTheDesktopDoesAndLosingTheFocusLetsGo) {
    pushKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_5, SDLK_KP_5, false);
    pushKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_5, SDLK_KP_5, true);
    EXPECT_EQ(pressesSoFar().size(), 2u);

    pushKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL, false);
    EXPECT_EQ(pressesSoFar().size(), 1u);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&focus);
    int64_t back = machineNanoseconds();
    while (machineNanoseconds() < back + REPEAT_DELAY_NS + 4 * REPEAT_INTERVAL_NS)
        waitNextRetrace();
    EXPECT_FALSE(keyPending());
}
