// The window's controls on SDL's offscreen driver: the player's key bindings,
// a (virtual) gamepad, and reduced flashing as the window shows it.

#include "backends/window/window_backend.h"
#include "backends/window/window_test_hooks.h"
#include "machine/backend.h"
#include "machine/run.h"
#include "machine/timing.h"
#include "tests/window_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr KeyPress TURN = {SCAN_KEYPAD_5, 0};

void expectPress(KeyPress expected) {
    ASSERT_TRUE(keyPending());
    KeyPress press = readKey();
    EXPECT_EQ(press.scan, expected.scan);
    EXPECT_EQ(press.character, expected.character);
}

KeyBinding bound(const char* text) {
    KeyBinding binding{};
    std::string why, part;
    EXPECT_TRUE(parseKeyBinding(text, binding, why, part)) << why;
    return binding;
}

class WindowControlsTest : public ::testing::Test {
  protected:
    void start(const WindowSetup& setup) {
        backend_ = startWindow(setup);
        ASSERT_NE(backend_, nullptr);
    }
    void TearDown() override { delete backend_; }

    Backend* backend_ = nullptr;
};

} // namespace

// Without a keypad the default binding turns the piece, and the letters the
// initials entry reads stay letters.
TEST_F(WindowControlsTest, RightCtrlTurnsThePieceByDefault) {
    WindowSetup setup;
    setup.bindings = {bound(DEFAULT_BINDING)};
    start(setup);
    pushKey(SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL);
    expectPress(TURN);
    pushKey(SDL_SCANCODE_KP_5, SDLK_KP_5);
    expectPress(TURN);
    pushKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
    EXPECT_FALSE(keyPending()) << "only the right Ctrl is bound";
    pushKey(SDL_SCANCODE_K, SDLK_k, KMOD_RCTRL | KMOD_LSHIFT);
    expectPress({37, 'K'});
}

TEST_F(WindowControlsTest, APlayersBindingsReplaceTheDefaultAndCanSilenceAKey) {
    WindowSetup setup;
    setup.bindings = {bound("x kp5"), bound("Space up"), bound("Escape none")};
    start(setup);
    pushKey(SDL_SCANCODE_X, SDLK_x);
    expectPress(TURN);
    pushKey(SDL_SCANCODE_SPACE, SDLK_SPACE);
    expectPress({SCAN_UP, 0});
    pushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    pushKey(SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL);
    EXPECT_FALSE(keyPending());
}

namespace {

// A pad as SDL's virtual joystick, typed as a game controller so that SDL
// maps its buttons and axes in the standard order.
SDL_Joystick* attachPad() {
    // SDL drops a pad's events while no window of the program has the focus,
    // and the offscreen window never gets it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    pad.name = "Kaplix test pad";
    int index = SDL_JoystickAttachVirtualEx(&pad);
    if (index < 0)
        return nullptr;
    return SDL_JoystickOpen(index);
}

void setButton(SDL_Joystick* pad, SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(pad, button, down ? 1 : 0);
}

// Real time passes for the repeat: the window's own clock drives it.
void waitMs(int ms) {
    int64_t until = machineNanoseconds() + ms * NS_PER_MS;
    while (machineNanoseconds() < until)
        waitNextRetrace();
}

std::vector<KeyPress> pressesSoFar() {
    std::vector<KeyPress> presses;
    while (keyPending())
        presses.push_back(readKey());
    return presses;
}

} // namespace

TEST_F(WindowControlsTest, AGamepadPluggedInMovesTurnsDropsAndRepeatsAHeldDirection) {
    start({});
    SDL_Joystick* pad = attachPad();
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    waitMs(30);
    struct ButtonCase {
        SDL_GameControllerButton button;
        KeyPress press;
    };
    const ButtonCase buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, TURN},
        {SDL_CONTROLLER_BUTTON_B, {SCAN_DOWN, 0}},
        {SDL_CONTROLLER_BUTTON_START, {SCAN_ENTER, CHARACTER_ENTER}},
        {SDL_CONTROLLER_BUTTON_BACK, {SCAN_ESC, CHARACTER_ESC}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {SCAN_LEFT, 0}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {SCAN_RIGHT, 0}},
    };
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        setButton(pad, c.button, true);
        waitMs(20);
        setButton(pad, c.button, false);
        waitMs(20);
        std::vector<KeyPress> presses = pressesSoFar();
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_EQ(presses[0].scan, c.press.scan);
        EXPECT_EQ(presses[0].character, c.press.character);
    }

    // The stick held left: one move, none during the repeat delay, then a
    // steady run; let go, nothing more.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    waitMs(300);
    std::vector<KeyPress> early = pressesSoFar();
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].scan, SCAN_LEFT);
    waitMs(500);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    waitMs(30);
    std::vector<KeyPress> held = pressesSoFar();
    EXPECT_GE(held.size(), 5u);
    EXPECT_LE(held.size(), KEY_BUFFER_SIZE);
    for (KeyPress press : held)
        EXPECT_EQ(press.scan, SCAN_LEFT);
    waitMs(100);
    EXPECT_FALSE(keyPending());

    // Pulled out while held right: the piece stops.
    setButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    waitMs(30);
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(0);
    waitMs(30);
    EXPECT_EQ(pressesSoFar().size(), 1u);
    waitMs(600);
    EXPECT_FALSE(keyPending());
}

TEST_F(WindowControlsTest, WithoutTheGamepadSettingAPadIsIgnored) {
    WindowSetup setup;
    setup.gamepad = false;
    start(setup);
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    SDL_Joystick* pad = attachPad();
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    setButton(pad, SDL_CONTROLLER_BUTTON_A, true);
    waitMs(30);
    EXPECT_FALSE(keyPending());
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(0);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

namespace {

uint32_t shownAt(int x, int y) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(readWindowPixels(pixels, width, height));
    return pixels[(y * height / 200) * width + x * width / 320] & 0xFFFFFF;
}

} // namespace

// The game keeps flashing its palette as ever; the window shows it held.
TEST_F(WindowControlsTest, ReducedFlashingHoldsTheFatalFlashRedWhileTheGameStillFlashes) {
    WindowSetup setup;
    setup.reducedFlashing = true;
    start(setup);
    setGraphicsMode();
    waitNextRetrace();
    waitNextRetrace();
    uint8_t palette[PALETTE_BYTES] = {};
    int refreshes = 0;
    int64_t start = refreshIndex(machineNanoseconds());
    for (int i = 0; i < 12; i++) {
        uint8_t red = i % 2 ? 0 : 63;
        palette[0] = red;
        uploadPalette(palette);
        waitNextRetrace();
        refreshes++;
        uint8_t read[PALETTE_BYTES];
        readPalette(read);
        EXPECT_EQ(read[0], red) << "the game reads back what it uploaded";
        waitNextRetrace();
        if (i > 2) {
            EXPECT_EQ(shownAt(160, 100), 0xFF0000u) << i;
        }
    }
    EXPECT_EQ(FrameBuffer[0], 0);
    EXPECT_GE(refreshIndex(machineNanoseconds()) - start, 2 * refreshes)
        << "every wait still lasts its refresh";
}

// Without the switch the window limits the game's strobes too: a refresh of
// red, a refresh of black, as the fatal flash goes, reaches the screen as a
// slow pulse, counted in the machine's refreshes whatever the host's speed.
TEST_F(WindowControlsTest, WithoutReducedFlashingTheFatalFlashPulsesAtThreeFlashesASecondAtMost) {
    start({});
    setGraphicsMode();
    waitNextRetrace();
    struct Seen {
        int64_t refresh;
        uint32_t colour;
    };
    std::vector<Seen> changes;
    uint32_t last = shownAt(160, 100);
    uint8_t palette[PALETTE_BYTES] = {};
    int64_t start = refreshIndex(machineNanoseconds());
    bool alternates = true;
    for (int i = 0; refreshIndex(machineNanoseconds()) - start < 3 * 70; i++) {
        palette[0] = i % 2 ? 0 : 63;
        uploadPalette(palette);
        waitNextRetrace();
        uint8_t read[PALETTE_BYTES];
        readPalette(read);
        alternates = alternates && read[0] == palette[0];
        uint32_t shown = shownAt(160, 100);
        if (shown != last)
            changes.push_back({refreshIndex(machineNanoseconds()), shown});
        last = shown;
    }
    EXPECT_TRUE(alternates) << "the game's palette keeps its strobe";
    EXPECT_FALSE(changes.empty()) << "the flash still shows";
    // A flash is two changes: three a second are six in any 70 refreshes.
    for (size_t i = 0; i < changes.size(); i++) {
        size_t within = 0;
        while (i + within < changes.size() && changes[i + within].refresh - changes[i].refresh < 70)
            within++;
        EXPECT_LE(within, 6u) << "from refresh " << changes[i].refresh;
    }
}

// The fatal flash says which key ends it, over the screen: the game's own
// text page keeps only its message.
TEST_F(WindowControlsTest, TheFatalFlashSaysOverTheScreenThatAnyKeyEndsIt) {
    start({});
    setTextMode();
    printText("kaplix: cannot save KAPLIX.HIS: No space left on device");
    waitNextRetrace();
    waitNextRetrace();
    auto whiteBelow = [] {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(readWindowPixels(pixels, width, height));
        int white = 0;
        for (int y = height / 2; y < height; y++)
            for (int x = 0; x < width; x++)
                white += (pixels[y * width + x] & 0xFFFFFF) == 0xFFFFFF;
        return white;
    };
    EXPECT_EQ(whiteBelow(), 0);
    promptForAnyKey();
    waitNextRetrace();
    waitNextRetrace();
    EXPECT_GT(whiteBelow(), 200) << "the prompt, in white";
    for (int row = 1; row < TEXT_ROWS; row++)
        EXPECT_EQ(std::string(textPage[row], TEXT_COLUMNS), std::string(TEXT_COLUMNS, ' '))
            << "row " << row;
}
