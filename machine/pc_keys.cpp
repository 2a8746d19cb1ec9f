#include "machine/pc_keys.h"

#include "machine/key_names.h"

namespace {

// What the BIOS gives as the scan code of a character typed without a key.
constexpr uint8_t SCAN_NO_KEY = 0;

struct PositionKey {
    uint16_t usage;
    uint8_t scan;
    char plain;
    char shifted;
};

// The other keys by where they are (their HID usage), with the characters of
// the US layout.
// clang-format off
constexpr PositionKey POSITION_KEYS[] = {
    {0x29, 1, 27, 27},      {0x1E, 2, '1', '!'},    {0x1F, 3, '2', '@'},    {0x20, 4, '3', '#'},
    {0x21, 5, '4', '$'},    {0x22, 6, '5', '%'},    {0x23, 7, '6', '^'},    {0x24, 8, '7', '&'},
    {0x25, 9, '8', '*'},    {0x26, 10, '9', '('},   {0x27, 11, '0', ')'},   {0x2D, 12, '-', '_'},
    {0x2E, 13, '=', '+'},   {0x2A, 14, 8, 8},       {0x2B, 15, 9, 0},       {0x2F, 26, '[', '{'},
    {0x30, 27, ']', '}'},   {0x28, 28, 13, 13},     {0x58, 28, 13, 13},     {0x33, 39, ';', ':'},
    {0x34, 40, '\'', '"'},  {0x35, 41, '`', '~'},   {0x31, 43, '\\', '|'},  {0x36, 51, ',', '<'},
    {0x37, 52, '.', '>'},   {0x38, 53, '/', '?'},   {0x54, 53, '/', '/'},   {0x55, 55, '*', '*'},
    {0x2C, 57, ' ', ' '},   {0x3A, 59, 0, 0},       {0x3B, 60, 0, 0},       {0x3C, 61, 0, 0},
    {0x3D, 62, 0, 0},       {0x3E, 63, 0, 0},       {0x3F, 64, 0, 0},       {0x40, 65, 0, 0},
    {0x41, 66, 0, 0},       {0x42, 67, 0, 0},       {0x43, 68, 0, 0},       {0x45, 88, 0, 0},
    {0x4A, 71, 0, 0},       {0x52, 72, 0, 0},       {0x4B, 73, 0, 0},       {0x56, 74, '-', '-'},
    {0x50, 75, 0, 0},       {0x4F, 77, 0, 0},       {0x57, 78, '+', '+'},   {0x4D, 79, 0, 0},
    {0x51, 80, 0, 0},       {0x4E, 81, 0, 0},       {0x49, 82, 0, 0},       {0x4C, 83, 0, 0},
};

// The keypad's digits: cursor keys without a character unless Num Lock is on.
struct KeypadKey {
    uint16_t usage;
    uint8_t scan;
    char numLocked;
};
constexpr KeypadKey KEYPAD_KEYS[] = {
    {0x5F, 71, '7'}, {0x60, 72, '8'}, {0x61, 73, '9'}, {0x5C, 75, '4'},
    {0x5D, 76, '5'}, {0x5E, 77, '6'}, {0x59, 79, '1'}, {0x5A, 80, '2'},
    {0x5B, 81, '3'}, {0x62, 82, '0'}, {0x63, 83, '.'},
};
// clang-format on

// A new process starts from the Latin layouts, the most common; the first
// letter key pressed or the host's key map says otherwise.
bool anotherAlphabet = false;

} // namespace

void noteLayoutAlphabet(bool another) {
    anotherAlphabet = another;
}

bool layoutOfAnotherAlphabet() {
    return anotherAlphabet;
}

KeyPress letterPress(int letter, bool upper) {
    return KeyPress{LETTER_SCANS[letter], static_cast<uint8_t>((upper ? 'A' : 'a') + letter)};
}

KeyPress placeLetterPress(int letter, bool upper, bool shift) {
    KeyPress press = letterPress(letter, upper);
    if (!shift)
        press.scan = SCAN_NO_KEY;
    return press;
}

std::optional<KeyPress> positionPress(int usage, bool shift, bool numLock) {
    for (const PositionKey& entry : POSITION_KEYS)
        if (entry.usage == usage)
            return KeyPress{entry.scan, static_cast<uint8_t>(shift ? entry.shifted : entry.plain)};
    for (const KeypadKey& entry : KEYPAD_KEYS)
        if (entry.usage == usage)
            return KeyPress{entry.scan, static_cast<uint8_t>(numLock ? entry.numLocked : 0)};
    return std::nullopt;
}

KeyPress withTypedDigit(KeyPress press, char typed) {
    if (typed >= '0' && typed <= '9')
        press.character = static_cast<uint8_t>(typed);
    return press;
}
