#include "backends/window/window_hints.h"

#include <cstdlib>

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
// Nineteen lines fill the 200 rows of the picture.
constexpr char KEY_HELP[] = "Keys          F1 or any key: back\n"
                            "At the title\n"
                            "  0 to 9      level to start at\n"
                            "  f  s  e     Quick Fade, Smooth,\n"
                            "              Quick Erase on or off\n"
                            "  Enter       start a game\n"
                            "  Esc         leave the game\n"
                            "  a click     on a button, as its key\n"
                            "In play\n"
                            "  Left Right  move the piece\n"
                            "  Keypad 5    turn (Right Ctrl too)\n"
                            "  Space Down  drop\n"
                            "  Up          next level\n"
                            "  Enter       spend the bonus rows\n"
                            "  R           start again\n"
                            "  Esc         back to the title\n"
                            "  Q           quit\n"
                            "Pause: hold   F11: fullscreen\n"
                            "F12: screenshot";
// A count is a few digits; anything longer is not one.
constexpr size_t COUNT_DIGITS = 9;

} // namespace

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

const char* keyHelp() {
    return KEY_HELP;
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
