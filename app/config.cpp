/*
 * Turns the settings file into fields of a WindowSetup, and a fresh WindowSetup back into a
 * commented file of defaults. loadConfig strips each line, splits it at the first '=' and hands
 * the value to a parser; the ones for size and scale also serve the command line. A line that
 * cannot be used adds a warning and the loop goes on. When no file is found, defaultConfigText
 * builds one and writeDefaults stores it. applyCommandLine writes over the same setup, so it has
 * to run after loadConfig for the options to win.
 */
#include "app/config.h"

#include "app/daily_challenge.h"
#include "app/xdg_directory.h"
#include "machine/file_services.h"
#include "machine/named_files.h"
#include "machine/quoted.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr char WINDOW_PLACE_NAME[] = "window.state";
constexpr char HINTS_NAME[] = "hints.state";

// Some thousand lines, far beyond any file of these settings.
constexpr size_t MAX_CONFIG_BYTES = 1 << 20;

// Each line here begins with '#', so withoutComment empties it when the file is read back. A line
// without one would draw a warning from loadConfig.
const char* const CONFIG_HEADER =
    "# Kaplix's own settings, apart from the game's KAPLIX.CFG. Each line is\n"
    "# \"key = value\"; a # at the start of a word begins a comment, to the end\n"
    "# of the line. A switch is yes or no (true, false, on, off also do, in any\n"
    "# case). The command line overrides what this file says (kaplix --help\n"
    "# lists the options).\n";

// Carriage returns count as blanks, so a file with CRLF line ends reads like any other. " a b\r"
// has its first kept character at 1 and its last at 3, so 3 + 1 - 1 = 3 characters stay: "a b".
std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    // Without this case substr would be given npos as its start and throw.
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

const char* yesNo(bool value) {
    return value ? "yes" : "no";
}

// The words a player would write for a switch, in any case; anything else,
// a digit included, is named rather than guessed at.
bool parseYesNo(const std::string& text, bool& value) {
    std::string word = text;
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127;
    // hence the step through unsigned char.
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "yes" || word == "true" || word == "on")
        value = true;
    else if (word == "no" || word == "false" || word == "off")
        value = false;
    else
        return false;
    return true;
}

// A '#' that starts a word ends the line's text, so that a value can carry
// its comment as the file of defaults shows; a '#' inside a word is kept.
std::string withoutComment(const std::string& line) {
    // In "a#b # c" the '#' at 1 follows a letter and stays; the one at 4 follows a blank, so "a#b
    // " is returned, its last blank left for the caller to trim.
    for (size_t i = 0; i < line.size(); i++)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// Made exclusively, so that two games started at once cannot write over each
// other or over a file the player has just saved.
std::string writeDefaults(const std::string& path) {
    if (!ensureDirectory(directoryOf(path)))
        return std::strerror(errno);
    bool existed = false;
    std::string why;
    return createFile(path, defaultConfigText(), existed, why) ? "" : why;
}

} // namespace

// The values come from a default WindowSetup and DEFAULT_BINDING, so a changed default shows up
// here by itself. The key names are written out by hand and must match those loadConfig compares,
// or the next start would warn about an unknown setting.
std::string defaultConfigText() {
    const WindowSetup defaults;
    std::string text = CONFIG_HEADER;
    text += "\n# Start in fullscreen (yes or no); Alt+Enter and F11 switch it in play.\n"
            "fullscreen = ";
    text += yesNo(defaults.fullscreen);
    text += "\n\n# The window's size at the start, WIDTHxHEIGHT, at least " +
            std::to_string(MINIMUM_WINDOW_WIDTH) + "x" + std::to_string(MINIMUM_WINDOW_HEIGHT) +
            ".\nwindow_size = " + std::to_string(defaults.width) + "x" +
            std::to_string(defaults.height);
    text += "\n\n# How the 4:3 picture fills the window: sharp (as large as the window\n"
            "# allows, whole dots with a blend at the seams between pixels) or integer\n"
            "# (whole dots only, never a blend, black around).\n"
            "scale = ";
    text += defaults.scale == PictureScale::Integer ? "integer" : "sharp";
    text += "\n\n# Pause the game while its window is not in front (yes or no).\n"
            "pause_on_focus_loss = ";
    text += yesNo(defaults.pauseOnFocusLoss);
    text += "\n\n# Hold the game's strobes still on the screen (else they blink slowly,\n"
            "# at most three flashes a second), for players who are sensitive to\n"
            "# flashing light (yes or no).\n"
            "reduced_flashing = ";
    text += yesNo(defaults.reducedFlashing);
    text += "\n\n# Play with a gamepad as well as the keyboard (yes or no).\n"
            "gamepad = ";
    text += yesNo(defaults.gamepad);
    text += "\n\n# bind = HOST KEY  PC KEY: the host key (SDL's name: X, Right Ctrl, Left Alt,\n"
            "# Keypad 0...) acts as the PC key (esc, enter, space, up, down, left, right,\n"
            "# kp5, a letter, a digit, f1 to f10...), or as nothing with none. One line a\n"
            "# binding; without any bind line, only the one below. Right Ctrl turns the\n"
            "# piece on a keyboard without a keypad.\n"
            "bind = ";
    text += DEFAULT_BINDING;
    text += "\n";
    return text;
}

// Fields that no line names keep what the caller put in setup, except the bindings, which are
// reset first. When a plain setting is given twice the later usable line wins, while bind lines
// add up.
std::vector<std::string> loadConfig(const std::string& path, WindowSetup& setup) {
    std::vector<std::string> warnings;
    std::string defaultBindingWhy, defaultBindingPart;
    KeyBinding defaultBinding;
    parseKeyBinding(DEFAULT_BINDING, defaultBinding, defaultBindingWhy, defaultBindingPart);
    setup.bindings = {defaultBinding};

    std::string name = escaped(path), text, why;
    bool found = false;
    // found tells two failures apart: a file that is there but cannot be read is left untouched
    // and only warned about, while a missing one gets the defaults written. Either way setup keeps
    // the caller's values and the default binding.
    if (!readNamedFile(path, MAX_CONFIG_BYTES, text, found, why)) {
        if (found)
            warnings.push_back(name + ": cannot read it: " + why);
        else if (std::string failure = writeDefaults(path); !failure.empty())
            warnings.push_back(name + ": cannot write the defaults: " + failure);
        return warnings;
    }

    std::vector<KeyBinding> bindings;
    bool anyBinding = false;
    std::istringstream file(text);
    std::string line;
    // Blank and comment lines are counted too, so the number in a warning is the one an editor
    // shows.
    for (int number = 1; std::getline(file, line); number++) {
        // The comment goes first, then the blanks that stood before it: "scale = sharp  # note"
        // becomes "scale = sharp".
        line = trimmed(withoutComment(line));
        if (line.empty())
            continue;
        auto warn = [&](const std::string& why) {
            warnings.push_back(name + ":" + std::to_string(number) + ": " + why);
        };
        // Only the first '=' splits, so a value may hold others: "bind = = esc" gives the key
        // "bind" and the value "= esc".
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            warn("not a \"key = value\" line");
            continue;
        }
        std::string key = trimmed(line.substr(0, equals));
        std::string value = trimmed(line.substr(equals + 1));
        bool flag = false;
        if (key == "fullscreen" || key == "pause_on_focus_loss" || key == "reduced_flashing" ||
            key == "gamepad") {
            if (!parseYesNo(value, flag)) {
                warn(key + " is yes or no, not " + quoted(value));
                continue;
            }
            // The last arm takes whatever the condition above let through, so a switch added there
            // needs an arm here as well, or it would set gamepad.
            bool& target = key == "fullscreen"            ? setup.fullscreen
                           : key == "pause_on_focus_loss" ? setup.pauseOnFocusLoss
                           : key == "reduced_flashing"    ? setup.reducedFlashing
                                                          : setup.gamepad;
            target = flag;
        } else if (key == "window_size") {
            // The setup's own fields can be passed because parseWindowSize changes both or
            // neither; a bad line leaves the earlier size whole.
            if (!parseWindowSize(value, setup.width, setup.height)) {
                warn("window_size is WIDTHxHEIGHT, at least " +
                     std::to_string(MINIMUM_WINDOW_WIDTH) + "x" +
                     std::to_string(MINIMUM_WINDOW_HEIGHT) + ", not " + quoted(value));
                continue;
            }
        } else if (key == "scale") {
            bool integer = false;
            if (!parseScale(value, integer)) {
                warn("scale is sharp or integer, not " + quoted(value));
                continue;
            }
            setup.scale = integer ? PictureScale::Integer : PictureScale::Sharp;
        } else if (key == "bind") {
            // Set before the value is parsed, so a bind line counts as present even when it cannot
            // be used, and the default binding then gives way.
            anyBinding = true;
            KeyBinding binding;
            std::string what, part;
            if (!parseKeyBinding(value, binding, what, part)) {
                // An empty part means the message in what stands by itself; otherwise the
                // offending piece of the value is quoted after it.
                warn(part.empty() ? what : what + " " + quoted(part));
                continue;
            }
            bindings.push_back(binding);
        } else {
            warn("unknown setting " + quoted(key));
        }
    }
    // The list replaces the default binding rather than adding to it.
    if (anyBinding)
        setup.bindings = bindings;
    return warnings;
}

// Depends on the directory alone, so config files side by side share one window place.
std::string windowPlacePath(const std::string& configPath) {
    return directoryOf(configPath) + "/" + WINDOW_PLACE_NAME;
}

std::string hintsPath(const std::string& configPath) {
    return directoryOf(configPath) + "/" + HINTS_NAME;
}

// An option that was not given leaves the file's value. A width of 0 means no size was asked for,
// since parseWindowSize accepts none that small.
void applyCommandLine(const Options& options, WindowSetup& setup) {
    // Tests whether fullscreen holds a value, not whether it is true: --windowed also turns the
    // kept place off.
    if (options.fullscreen || options.windowWidth > 0)
        setup.restorePlace = false;
    if (options.fullscreen)
        setup.fullscreen = *options.fullscreen;
    if (options.windowWidth > 0) {
        setup.width = options.windowWidth;
        setup.height = options.windowHeight;
    }
    // --scale sharp holds false, which still counts as given and so overrides an "integer" in the
    // file.
    if (options.integerScale)
        setup.scale = *options.integerScale ? PictureScale::Integer : PictureScale::Sharp;
    if (options.reducedFlashing)
        setup.reducedFlashing = *options.reducedFlashing;
    if (options.daily)
        setup.timeOfDay = todaysTimeOfDay();
    if (options.gamepad)
        setup.gamepad = *options.gamepad;
    if (options.pauseOnFocusLoss)
        setup.pauseOnFocusLoss = *options.pauseOnFocusLoss;
}
