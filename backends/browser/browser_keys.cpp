#include "backends/browser/browser_keys.h"

#include "machine/key_names.h"
#include "machine/pc_keys.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// The DOM names a key by the same USB HID usage SDL numbers it by; the names
// in runs (KeyA, Digit1, F1, Numpad1) are counted rather than listed.
struct NamedCode {
    const char* code;
    int usage;
};
// clang-format off
constexpr NamedCode NAMED_CODES[] = {
    {"Enter", 0x28},        {"Escape", 0x29},      {"Backspace", 0x2A},    {"Tab", 0x2B},
    {"Space", 0x2C},        {"Minus", 0x2D},       {"Equal", 0x2E},        {"BracketLeft", 0x2F},
    {"BracketRight", 0x30}, {"Backslash", 0x31},   {"Semicolon", 0x33},    {"Quote", 0x34},
    {"Backquote", 0x35},    {"Comma", 0x36},       {"Period", 0x37},       {"Slash", 0x38},
    {"Insert", 0x49},       {"Home", 0x4A},        {"PageUp", 0x4B},       {"Delete", 0x4C},
    {"End", 0x4D},          {"PageDown", 0x4E},    {"ArrowRight", 0x4F},   {"ArrowLeft", 0x50},
    {"ArrowDown", 0x51},    {"ArrowUp", 0x52},     {"NumpadDivide", 0x54}, {"NumpadMultiply", 0x55},
    {"NumpadSubtract", 0x56}, {"NumpadAdd", 0x57}, {"NumpadEnter", 0x58},  {"NumpadDecimal", 0x63},
};
// clang-format on

constexpr int USAGE_DIGIT_1 = 0x1E;  // 1 to 9, then 0
constexpr int USAGE_F1 = 0x3A;       // F1 to F12
constexpr int USAGE_NUMPAD_1 = 0x59; // 1 to 9, then 0

// The number after a prefix, as in "Digit7" or "F11"; -1 when there is none.
int numberAfter(std::string_view code, std::string_view prefix) {
    if (code.size() <= prefix.size() || code.size() > prefix.size() + 2 ||
        code.substr(0, prefix.size()) != prefix)
        return -1;
    int number = 0;
    for (char c : code.substr(prefix.size())) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

int usageOf(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return USAGE_A + (code[3] - 'A');
    if (int digit = numberAfter(code, "Digit"); digit >= 0 && digit <= 9)
        return digit == 0 ? USAGE_DIGIT_1 + 9 : USAGE_DIGIT_1 + digit - 1;
    if (int digit = numberAfter(code, "Numpad"); digit >= 0 && digit <= 9)
        return digit == 0 ? USAGE_NUMPAD_1 + 9 : USAGE_NUMPAD_1 + digit - 1;
    if (int number = numberAfter(code, "F"); number >= 1 && number <= 12)
        return USAGE_F1 + number - 1;
    for (const NamedCode& named : NAMED_CODES)
        if (code == named.code)
            return named.usage;
    return -1;
}

// The page has no config file: it keeps the window's default binding, whose
// PC key is its last word.
constexpr std::string_view DEFAULT_HOST_KEY = "Right Ctrl ";
static_assert(std::string_view(DEFAULT_BINDING).starts_with(DEFAULT_HOST_KEY));
constexpr const char* DEFAULT_HOST_CODE = "ControlRight";

std::optional<KeyPress> defaultBoundPress() {
    KeyPress press;
    if (!keyByName(std::string(DEFAULT_BINDING + DEFAULT_HOST_KEY.size()), press))
        return std::nullopt;
    return press;
}

} // namespace

bool repeatsByItself(const char* code) {
    return std::strcmp(code, DEFAULT_HOST_CODE) == 0;
}

std::optional<KeyPress> translateBrowserKey(const char* code, const char* key, bool shift) {
    if (std::strcmp(code, DEFAULT_HOST_CODE) == 0)
        return defaultBoundPress();
    std::string_view typed(key);
    int usage = usageOf(code);
    // The browser has already applied Shift and Caps Lock to what a key types.
    if (typed.size() == 1 &&
        ((typed[0] >= 'a' && typed[0] <= 'z') || (typed[0] >= 'A' && typed[0] <= 'Z'))) {
        noteLayoutAlphabet(false);
        bool upper = typed[0] <= 'Z';
        return letterPress((upper ? typed[0] - 'A' : typed[0] - 'a'), upper);
    }
    // A layout whose letter keys type no Latin letters (Cyrillic, Greek) would
    // leave the game without letters: those keys type the letter of their
    // place. A single character of more than one byte is such a letter; a
    // named key (Shift, Dead) or a Latin punctuation mark is not, but on such
    // a layout a letter's key that types one (the Greek ';' where Q is) is
    // that letter's key too.
    bool letterPlace = usage >= USAGE_A && usage <= USAGE_Z;
    bool foreignLetter = typed.size() > 1 && static_cast<unsigned char>(typed[0]) >= 0x80;
    if (foreignLetter && letterPlace)
        noteLayoutAlphabet(true);
    bool mark = typed.size() == 1 && typed[0] > ' ' && typed[0] < 127;
    if (letterPlace && (foreignLetter || (mark && layoutOfAnotherAlphabet())))
        return placeLetterPress(usage - USAGE_A, shift, shift);
    // A keypad digit types its digit with Num Lock on, and names a cursor key
    // (Home, ArrowUp) with it off.
    bool numLock = typed.size() == 1 &&
                   ((typed[0] >= '0' && typed[0] <= '9') || typed[0] == '.' || typed[0] == ',');
    std::optional<KeyPress> press = usage < 0 ? std::nullopt : positionPress(usage, shift, numLock);
    if (press && typed.size() == 1)
        return withTypedDigit(*press, typed[0]);
    return press;
}
