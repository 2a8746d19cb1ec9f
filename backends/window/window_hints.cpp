#include "backends/window/window_hints.h"

#include "backends/window/key_bindings.h"
#include "machine/key_names.h"
#include "machine/word_wrap.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Each line at most 40 letters: the picture's width in the text font.
constexpr char TITLE_HINT[] = "Enter starts a game (or click the logo)\n"
                              "0-9 level  f s e options  Esc leave\n"
                              "F1 lists all the keys";
// Every letter key counts, Q and R as much as any: a newcomer who meant
// to quit must not be left wondering why nothing happens.
constexpr char INITIALS_HINT[] = "New record! Type your three initials:\n"
                                 "every letter key is a letter now,\n"
                                 "Q and R too. No other key counts.";
// A count is a few digits; anything longer is not one.
constexpr size_t COUNT_DIGITS = 9;
// The key help's width in the text font: the picture's.
constexpr size_t HELP_COLUMNS = 40;
// Where an action's words start after its keys.
constexpr size_t HELP_ACTION_COLUMN = 14;
constexpr char HELP_HEADING[] = "Keys          F1 or any key: back";
// The window's own keys, which no binding changes.
constexpr char HELP_WINDOW_KEYS[] = "Pause: hold   F11: fullscreen\n"
                                    "F12: screenshot";

// A line of the help for the PC keys an action takes (key-script names),
// or for keys the help names as they are ("0 to 9").
struct HelpLine {
    const char* section; // a heading before the line, or nullptr
    std::vector<const char*> pcKeys;
    const char* keys; // when pcKeys is empty
    const char* action;
};

// clang-format off
const HelpLine HELP_LINES[] = {
    {"At the title", {}, "0 to 9", "level to start at"},
    {nullptr, {}, "f  s  e", "Quick Fade, Smooth,"},
    {nullptr, {}, "", "Quick Erase on or off"},
    {nullptr, {"enter"}, nullptr, "start a game"},
    {nullptr, {"esc"}, nullptr, "leave the game"},
    {nullptr, {}, "a click", "on a button, as its key"},
    {"In play", {"left", "right"}, nullptr, "move the piece"},
    {nullptr, {"kp5"}, nullptr, "turn"},
    {nullptr, {"space", "down"}, nullptr, "drop"},
    {nullptr, {"up"}, nullptr, "next level"},
    {nullptr, {"enter"}, nullptr, "spend the bonus rows"},
    {nullptr, {"r"}, nullptr, "start again"},
    {nullptr, {"esc"}, nullptr, "back to the title"},
    {nullptr, {"q"}, nullptr, "quit"},
};
// clang-format on

// The host key that presses a PC key when nothing is bound to it, by the
// name a player knows it by.
struct DefaultKey {
    const char* pcKey;
    SDL_Scancode hostKey;
    const char* name;
};
const DefaultKey DEFAULT_KEYS[] = {
    {"left", SDL_SCANCODE_LEFT, "Left"},     {"right", SDL_SCANCODE_RIGHT, "Right"},
    {"kp5", SDL_SCANCODE_KP_5, "Keypad 5"},  {"space", SDL_SCANCODE_SPACE, "Space"},
    {"down", SDL_SCANCODE_DOWN, "Down"},     {"up", SDL_SCANCODE_UP, "Up"},
    {"enter", SDL_SCANCODE_RETURN, "Enter"}, {"r", SDL_SCANCODE_R, "R"},
    {"esc", SDL_SCANCODE_ESCAPE, "Esc"},     {"q", SDL_SCANCODE_Q, "Q"},
};

// The host keys that press the PC key now: its own key unless a binding
// took that, then every key bound to it, by SDL's name as the bindings
// file has it.
void addHostKeys(const char* pcKey, std::vector<std::string>& names) {
    KeyPress wanted{};
    keyByName(pcKey, wanted);
    for (const DefaultKey& key : DEFAULT_KEYS)
        if (std::strcmp(key.pcKey, pcKey) == 0 && !findKeyBinding(key.hostKey))
            names.push_back(key.name);
    for (const KeyBinding& binding : keyBindings()) {
        bool pressesIt = binding.press && binding.press->scan == wanted.scan &&
                         (wanted.scan != 0 || binding.press->character == wanted.character);
        std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(binding.hostKey));
        if (pressesIt && findKeyBinding(binding.hostKey) == &binding && !name.empty() &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
}

// The keys, then the action at its column; keys too many for one line go on
// in more, the action after the last where it fits, else on a line of its
// own: the list must stay within the picture's rows.
void addHelpLine(const std::string& keys, const char* action, std::string& help) {
    std::string lines = wrappedAtWords("  " + keys, HELP_COLUMNS, "  ");
    size_t lastStart = lines.rfind('\n');
    lastStart = lastStart == std::string::npos ? 0 : lastStart + 1;
    size_t keysEnd = lines.size() - lastStart;
    // One space before the column keeps the action in line with the others.
    size_t actionAt = keysEnd < HELP_ACTION_COLUMN ? HELP_ACTION_COLUMN : keysEnd + 2;
    if (actionAt + std::strlen(action) > HELP_COLUMNS) {
        lines += "\n";
        lastStart = lines.size();
        actionAt = HELP_ACTION_COLUMN;
    }
    lines.resize(lastStart + actionAt, ' ');
    help += "\n" + lines + action;
}

} // namespace

std::string keyHelp() {
    std::string help = HELP_HEADING;
    for (const HelpLine& line : HELP_LINES) {
        if (line.section)
            help += std::string("\n") + line.section;
        if (line.pcKeys.empty()) {
            addHelpLine(line.keys, line.action, help);
            continue;
        }
        std::vector<std::string> names;
        for (const char* pcKey : line.pcKeys)
            addHostKeys(pcKey, names);
        std::string keys;
        for (const std::string& name : names)
            keys += (keys.empty() ? "" : ", ") + name;
        addHelpLine(names.empty() ? "no key" : keys, line.action, help);
    }
    return help + "\n" + HELP_WINDOW_KEYS;
}

const char* overlayHint(Awaiting awaiting, bool newcomer) {
    switch (awaiting) {
    case Awaiting::TitleMenu:
        return newcomer ? TITLE_HINT : "";
    case Awaiting::Initials:
        return INITIALS_HINT;
    case Awaiting::Nothing:
    case Awaiting::Play:
        break;
    }
    return "";
}

bool parseGamesStarted(const std::string& text, int& games, std::string& why) {
    std::string digits = text;
    if (!digits.empty() && digits.back() == '\n')
        digits.pop_back();
    if (digits.empty() || digits.size() > COUNT_DIGITS ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        why = "not a count of games";
        return false;
    }
    games = std::atoi(digits.c_str());
    return true;
}

std::string formatGamesStarted(int games) {
    return std::to_string(games) + "\n";
}
