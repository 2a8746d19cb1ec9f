/*
 * Turns an SDL key press into a KeyPress of scan code and character, and tells which presses
 * switch fullscreen. translateKey tries its sources in a fixed order and the first match wins: a
 * key binding, a letter, then the two tables by physical position. Letters follow the player's
 * layout where it types Latin ones, while the tables give US characters on every layout. A key
 * that none of them knows yields no press.
 */
#include "machine/window_keys.h"

#include "machine/key_bindings.h"
#include "machine/key_names.h"

namespace {

struct PositionKey {
    SDL_Scancode position;
    uint8_t scan;
    // 0 stands for no character: the press then carries only its scan code, as for F1 or
    // Shift+Tab.
    char plain;
    char shifted;
};

// The other keys by where they are, with the characters of the US layout.
// clang-format off
constexpr PositionKey POSITION_KEYS[] = {
    {SDL_SCANCODE_ESCAPE, 1, 27, 27},         {SDL_SCANCODE_1, 2, '1', '!'},
    {SDL_SCANCODE_2, 3, '2', '@'},            {SDL_SCANCODE_3, 4, '3', '#'},
    {SDL_SCANCODE_4, 5, '4', '$'},            {SDL_SCANCODE_5, 6, '5', '%'},
    {SDL_SCANCODE_6, 7, '6', '^'},            {SDL_SCANCODE_7, 8, '7', '&'},
    {SDL_SCANCODE_8, 9, '8', '*'},            {SDL_SCANCODE_9, 10, '9', '('},
    {SDL_SCANCODE_0, 11, '0', ')'},           {SDL_SCANCODE_MINUS, 12, '-', '_'},
    {SDL_SCANCODE_EQUALS, 13, '=', '+'},      {SDL_SCANCODE_BACKSPACE, 14, 8, 8},
    {SDL_SCANCODE_TAB, 15, 9, 0},             {SDL_SCANCODE_LEFTBRACKET, 26, '[', '{'},
    {SDL_SCANCODE_RIGHTBRACKET, 27, ']', '}'}, {SDL_SCANCODE_RETURN, 28, 13, 13},
    {SDL_SCANCODE_KP_ENTER, 28, 13, 13},      {SDL_SCANCODE_SEMICOLON, 39, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, 40, '\'', '"'}, {SDL_SCANCODE_GRAVE, 41, '`', '~'},
    {SDL_SCANCODE_BACKSLASH, 43, '\\', '|'},  {SDL_SCANCODE_COMMA, 51, ',', '<'},
    {SDL_SCANCODE_PERIOD, 52, '.', '>'},      {SDL_SCANCODE_SLASH, 53, '/', '?'},
    {SDL_SCANCODE_KP_DIVIDE, 53, '/', '/'},   {SDL_SCANCODE_KP_MULTIPLY, 55, '*', '*'},
    {SDL_SCANCODE_SPACE, 57, ' ', ' '},       {SDL_SCANCODE_F1, 59, 0, 0},
    {SDL_SCANCODE_F2, 60, 0, 0},              {SDL_SCANCODE_F3, 61, 0, 0},
    {SDL_SCANCODE_F4, 62, 0, 0},              {SDL_SCANCODE_F5, 63, 0, 0},
    {SDL_SCANCODE_F6, 64, 0, 0},              {SDL_SCANCODE_F7, 65, 0, 0},
    {SDL_SCANCODE_F8, 66, 0, 0},              {SDL_SCANCODE_F9, 67, 0, 0},
    {SDL_SCANCODE_F10, 68, 0, 0},             {SDL_SCANCODE_F12, 88, 0, 0},
    {SDL_SCANCODE_HOME, 71, 0, 0},            {SDL_SCANCODE_UP, 72, 0, 0},
    {SDL_SCANCODE_PAGEUP, 73, 0, 0},          {SDL_SCANCODE_KP_MINUS, 74, '-', '-'},
    {SDL_SCANCODE_LEFT, 75, 0, 0},            {SDL_SCANCODE_RIGHT, 77, 0, 0},
    {SDL_SCANCODE_KP_PLUS, 78, '+', '+'},     {SDL_SCANCODE_END, 79, 0, 0},
    {SDL_SCANCODE_DOWN, 80, 0, 0},            {SDL_SCANCODE_PAGEDOWN, 81, 0, 0},
    {SDL_SCANCODE_INSERT, 82, 0, 0},          {SDL_SCANCODE_DELETE, 83, 0, 0},
};

// The keypad's digits: cursor keys without a character unless Num Lock is on.
struct KeypadKey {
    SDL_Scancode position;
    uint8_t scan;
    char numLocked;
};
constexpr KeypadKey KEYPAD_KEYS[] = {
    {SDL_SCANCODE_KP_7, 71, '7'}, {SDL_SCANCODE_KP_8, 72, '8'},
    {SDL_SCANCODE_KP_9, 73, '9'}, {SDL_SCANCODE_KP_4, 75, '4'},
    {SDL_SCANCODE_KP_5, 76, '5'}, {SDL_SCANCODE_KP_6, 77, '6'},
    {SDL_SCANCODE_KP_1, 79, '1'}, {SDL_SCANCODE_KP_2, 80, '2'},
    {SDL_SCANCODE_KP_3, 81, '3'}, {SDL_SCANCODE_KP_0, 82, '0'},
    {SDL_SCANCODE_KP_PERIOD, 83, '.'},
};
// clang-format on

} // namespace

// A binding is looked up by position alone and overrides everything below, so Shift and the locks
// do not alter its press.
std::optional<KeyPress> translateKey(const SDL_Keysym& key) {
    if (const KeyBinding* bound = findKeyBinding(key.scancode))
        return bound->press;
    bool shift = (key.mod & KMOD_SHIFT) != 0;
    int letter = -1;
    // The symbol decides, not the position: on a French layout the key at SDL_SCANCODE_Q types
    // 'a', so letter is 0. Keys such as F1 carry SDLK_SCANCODE_MASK in their symbol, which keeps
    // them out of the branch by position; that branch relies on SDL numbering A to Z
    // consecutively.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        letter = key.sym - SDLK_a;
    // A layout whose letter keys type no Latin letters (Cyrillic, Greek) would
    // leave the game without letters: those keys count by their position.
    else if (key.sym >= 128 && !(key.sym & SDLK_SCANCODE_MASK) && key.scancode >= SDL_SCANCODE_A &&
             key.scancode <= SDL_SCANCODE_Z)
        letter = key.scancode - SDL_SCANCODE_A;
    if (letter >= 0) {
        // Shift and Caps Lock cancel out: letter 2 gives 'C' with either one and 'c' with both or
        // neither.
        bool upper = shift != ((key.mod & KMOD_CAPS) != 0);
        return KeyPress{LETTER_SCANS[letter], static_cast<uint8_t>((upper ? 'A' : 'a') + letter)};
    }
    // The French é key also ends here: its symbol is 233, but it sits at SDL_SCANCODE_2, outside A
    // to Z, and gives '2'.
    for (const PositionKey& entry : POSITION_KEYS)
        if (entry.position == key.scancode)
            return KeyPress{entry.scan, static_cast<uint8_t>(shift ? entry.shifted : entry.plain)};
    // With Num Lock off, keypad 7 gives scan 71 and character 0, just as Home does; Shift makes no
    // difference here.
    bool numLock = (key.mod & KMOD_NUM) != 0;
    for (const KeypadKey& entry : KEYPAD_KEYS)
        if (entry.position == key.scancode)
            return KeyPress{entry.scan, static_cast<uint8_t>(numLock ? entry.numLocked : 0)};
    return std::nullopt;
}

// Enter counts only together with Alt, F11 with any modifiers or none.
bool togglesFullscreen(const SDL_Keysym& key) {
    bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    return key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT));
}
