/*
 * Turns a key's written name into its scan code and character, trying the fixed table first, then
 * single letters and digits, then function keys, and last the numeric pair form. The press is
 * written only on success, so an unknown name leaves the caller's value as it was.
 */
#include "machine/key_names.h"

#include <charconv>

namespace {

struct NamedKey {
    const char* name;
    KeyPress press;
};

const NamedKey NAMED_KEYS[] = {
    {"esc", {SCAN_ESC, CHARACTER_ESC}},
    {"enter", {SCAN_ENTER, CHARACTER_ENTER}},
    {"space", {SCAN_SPACE, ' '}},
    {"backspace", {14, 8}},
    {"tab", {15, 9}},
    {"up", {SCAN_UP, 0}},
    {"down", {SCAN_DOWN, 0}},
    {"left", {SCAN_LEFT, 0}},
    {"right", {SCAN_RIGHT, 0}},
    {"kp5", {SCAN_KEYPAD_5, 0}},
    {"kp+", {78, '+'}},
    {"kp-", {74, '-'}},
};

constexpr uint8_t SCAN_F1 = 59;
constexpr uint8_t SCAN_DIGIT_1 = 2;
constexpr uint8_t SCAN_DIGIT_0 = 11;

// The whole text must be a number: empty text, "12x" or a value too large for int fails.
bool parseInt(const std::string& text, int& value) {
    auto [stop, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    return problem == std::errc() && stop == text.data() + text.size();
}

bool parsePair(const std::string& name, KeyPress& press) {
    int scan = 0, character = 0;
    size_t charAt = name.find(":char:");
    if (name.rfind("scan:", 0) != 0 || charAt == std::string::npos)
        return false;
    // In "scan:30:char:97" charAt is 7, so the two parts are "30" and "97".
    if (!parseInt(name.substr(5, charAt - 5), scan) ||
        !parseInt(name.substr(charAt + 6), character))
        return false;
    // Checked before the casts, which would otherwise wrap 256 to 0.
    if (scan < 0 || scan > 255 || character < 0 || character > 255)
        return false;
    press = {static_cast<uint8_t>(scan), static_cast<uint8_t>(character)};
    return true;
}

} // namespace

bool keyByName(const std::string& name, KeyPress& press) {
    for (const NamedKey& key : NAMED_KEYS)
        if (name == key.name) {
            press = key.press;
            return true;
        }
    if (name.size() == 1) {
        char c = name[0];
        // A capital shares its small letter's scan code; only the character differs.
        if (c >= 'a' && c <= 'z')
            press = {LETTER_SCANS[c - 'a'], static_cast<uint8_t>(c)};
        else if (c >= 'A' && c <= 'Z')
            press = {LETTER_SCANS[c - 'A'], static_cast<uint8_t>(c)};
        else if (c >= '1' && c <= '9')
            press = {static_cast<uint8_t>(SCAN_DIGIT_1 + c - '1'), static_cast<uint8_t>(c)};
        else if (c == '0')
            press = {SCAN_DIGIT_0, '0'};
        else
            return false;
        return true;
    }
    int function = 0;
    // "f10" gives 59 + 9 = 68; "f11" falls through and fails as a pair.
    if (name.size() >= 2 && name[0] == 'f' && parseInt(name.substr(1), function) && function >= 1 &&
        function <= 10) {
        press = {static_cast<uint8_t>(SCAN_F1 + function - 1), 0};
        return true;
    }
    return parsePair(name, press);
}
