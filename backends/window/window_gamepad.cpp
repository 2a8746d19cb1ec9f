/*
 * Turns SDL controller events into PC key presses. handleGamepadEvent opens and closes pads and
 * passes buttons and the left stick on; both reach setHeld for the directions, which pushes the
 * first press and starts the repeat. repeatGamepadDirections then pushes the later presses for as
 * long as the direction is held. The directions' state is shared by all pads, not kept for each.
 */
#include "backends/window/window_gamepad.h"
#include "backends/window/window_held_keys.h"

#include "machine/backend.h"
#include "machine/key_repeat.h"

#include <vector>

namespace {

// The stick counts as held past half way and as let go below three eighths,
// so that a stick resting near the line does not chatter.
constexpr int STICK_PRESS = 16384;
constexpr int STICK_RELEASE = 12288;

constexpr KeyPress LEFT_PRESS = {SCAN_LEFT, 0};
constexpr KeyPress RIGHT_PRESS = {SCAN_RIGHT, 0};
constexpr KeyPress TURN_PRESS = {SCAN_KEYPAD_5, 0};
constexpr KeyPress DROP_PRESS = {SCAN_DOWN, 0};
constexpr KeyPress ENTER_PRESS = {SCAN_ENTER, CHARACTER_ENTER};
constexpr KeyPress ESC_PRESS = {SCAN_ESC, CHARACTER_ESC};

struct ButtonKey {
    SDL_GameControllerButton button;
    KeyPress press;
};
constexpr ButtonKey BUTTON_KEYS[] = {
    {SDL_CONTROLLER_BUTTON_A, TURN_PRESS},
    {SDL_CONTROLLER_BUTTON_B, DROP_PRESS},
    {SDL_CONTROLLER_BUTTON_START, ENTER_PRESS},
    {SDL_CONTROLLER_BUTTON_BACK, ESC_PRESS},
};

// A direction is held while its d-pad button or the stick holds it, from any
// pad; it repeats from the moment it was first held.
struct Direction {
    KeyPress press;
    SDL_GameControllerButton button;
    int stickSign;
    bool byButton = false;
    bool byStick = false;
    KeyRepeat repeat{};

    bool held() const { return byButton || byStick; }
};
Direction directions[] = {
    {LEFT_PRESS, SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1},
    {RIGHT_PRESS, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1},
};

std::vector<SDL_GameController*> pads;
bool started = false;

// source is one of direction's own two flags, so held() has to be read both before and after it is
// written. Only the change from not held to held presses: a stick joining a d-pad button already
// down adds no second press and does not restart the repeat.
void setHeld(Direction& direction, bool& source, bool held, int64_t ns) {
    bool wasHeld = direction.held();
    source = held;
    if (!wasHeld && direction.held()) {
        pushKeyPress(direction.press);
        direction.repeat.start(ns, heldKeySchedule());
    }
}

void stickMoved(int value, int64_t ns) {
    for (Direction& direction : directions) {
        int toward = value * direction.stickSign;
        // To the right, 17000 takes hold, 13000 keeps it and 12000 lets go, while 13000 from rest
        // does nothing. The left direction sees these values negated, so the stick never holds
        // both.
        bool held = direction.byStick ? toward >= STICK_RELEASE : toward >= STICK_PRESS;
        setHeld(direction, direction.byStick, held, ns);
    }
}

void buttonChanged(Uint8 button, bool down, int64_t ns) {
    for (Direction& direction : directions)
        if (button == direction.button)
            setHeld(direction, direction.byButton, down, ns);
    // Letting go matters to the directions alone; the buttons below press once on the way down and
    // do not repeat.
    if (!down)
        return;
    for (const ButtonKey& key : BUTTON_KEYS)
        if (button == key.button)
            pushKeyPress(key.press);
}

void closePad(SDL_JoystickID id) {
    for (auto pad = pads.begin(); pad != pads.end(); ++pad)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*pad)) == id) {
            SDL_GameControllerClose(*pad);
            // The erase invalidates the iterator, so the loop must end here.
            pads.erase(pad);
            break;
        }
    // A pad pulled out while held must not leave the piece moving.
    if (pads.empty())
        for (Direction& direction : directions)
            direction.byButton = direction.byStick = false;
}

} // namespace

bool startGamepads(const char*& error) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return false;
    }
    started = true;
    return true;
}

void stopGamepads() {
    // Pads are closed while SDL's controller subsystem is still up, before it is quit below.
    for (SDL_GameController* pad : pads)
        SDL_GameControllerClose(pad);
    pads.clear();
    for (Direction& direction : directions)
        direction.byButton = direction.byStick = false;
    // Quits only what a successful start began, so a second stop, or one after a failed start,
    // leaves SDL's count of users right.
    if (started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started = false;
}

bool handleGamepadEvent(const SDL_Event& event, int64_t ns) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // Here which is a device index, but on removal it is an instance id, hence closePad's
        // search by id. A pad that fails to open is not kept.
        if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which))
            pads.push_back(pad);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        closePad(event.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        buttonChanged(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN, ns);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            stickMoved(event.caxis.value, ns);
        return true;
    }
    return false;
}

void repeatGamepadDirections(int64_t ns) {
    for (Direction& direction : directions)
        if (direction.held() && direction.repeat.due(ns))
            pushKeyPress(direction.press);
}

bool gamepadsOpen() {
    return !pads.empty();
}
