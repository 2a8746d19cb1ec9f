#include "app/config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

const char* const CONFIG_HEADER =
    "# Kaplix's own settings, apart from the game's KAPLIX.CFG. Each line is\n"
    "# \"key = value\"; a line starting with # is a comment. The command line\n"
    "# overrides what this file says (kaplix --help lists the options).\n";

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

const char* yesNo(bool value) {
    return value ? "yes" : "no";
}

bool parseYesNo(const std::string& text, bool& value) {
    if (text == "yes" || text == "true" || text == "on" || text == "1")
        value = true;
    else if (text == "no" || text == "false" || text == "off" || text == "0")
        value = false;
    else
        return false;
    return true;
}

std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Made exclusively, so that two games started at once cannot write over each
// other or over a file the player has just saved.
std::string writeDefaults(const std::string& path) {
    if (!ensureDirectory(parentOf(path)))
        return std::strerror(errno);
    std::FILE* file = std::fopen(path.c_str(), "wx");
    if (!file)
        return errno == EEXIST ? "" : std::strerror(errno);
    std::string text = defaultConfigText();
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        std::string why = std::strerror(errno);
        std::remove(path.c_str());
        return why;
    }
    return "";
}

} // namespace

std::string defaultConfigPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/kaplix/kaplix.conf";
    const char* home = std::getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/.config/kaplix/kaplix.conf";
    return "";
}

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

std::vector<std::string> loadConfig(const std::string& path, WindowSetup& setup) {
    std::vector<std::string> warnings;
    std::string defaultBindingWhy;
    KeyBinding defaultBinding;
    parseKeyBinding(DEFAULT_BINDING, defaultBinding, defaultBindingWhy);
    setup.bindings = {defaultBinding};

    std::ifstream file(path);
    if (!file) {
        int opening = errno;
        if (opening != ENOENT) {
            warnings.push_back(path + ": cannot read it: " + std::strerror(opening));
        } else if (std::string why = writeDefaults(path); !why.empty()) {
            warnings.push_back(path + ": cannot write the defaults: " + why);
        }
        return warnings;
    }
    if (isDirectory(path)) {
        warnings.push_back(path + ": is a directory, not a file");
        return warnings;
    }

    std::vector<KeyBinding> bindings;
    bool anyBinding = false;
    std::string line;
    for (int number = 1; std::getline(file, line); number++) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        auto warn = [&](const std::string& why) {
            warnings.push_back(path + ":" + std::to_string(number) + ": " + why);
        };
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
                warn(key + " is yes or no, not '" + value + "'");
                continue;
            }
            bool& target = key == "fullscreen"            ? setup.fullscreen
                           : key == "pause_on_focus_loss" ? setup.pauseOnFocusLoss
                           : key == "reduced_flashing"    ? setup.reducedFlashing
                                                          : setup.gamepad;
            target = flag;
        } else if (key == "window_size") {
            if (!parseWindowSize(value, setup.width, setup.height)) {
                warn("window_size is WIDTHxHEIGHT, at least " +
                     std::to_string(MINIMUM_WINDOW_WIDTH) + "x" +
                     std::to_string(MINIMUM_WINDOW_HEIGHT) + ", not '" + value + "'");
                continue;
            }
        } else if (key == "bind") {
            anyBinding = true;
            KeyBinding binding;
            std::string why;
            if (!parseKeyBinding(value, binding, why)) {
                warn(why);
                continue;
            }
            bindings.push_back(binding);
        } else {
            warn("unknown setting '" + key + "'");
        }
    }
    if (anyBinding)
        setup.bindings = bindings;
    return warnings;
}

void applyCommandLine(const Options& options, WindowSetup& setup) {
    if (options.fullscreen)
        setup.fullscreen = *options.fullscreen;
    if (options.windowWidth > 0) {
        setup.width = options.windowWidth;
        setup.height = options.windowHeight;
    }
    if (options.reducedFlashing)
        setup.reducedFlashing = *options.reducedFlashing;
    if (options.gamepad)
        setup.gamepad = *options.gamepad;
    if (options.pauseOnFocusLoss)
        setup.pauseOnFocusLoss = *options.pauseOnFocusLoss;
}
