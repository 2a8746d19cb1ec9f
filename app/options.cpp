/*
 * Reads the command line into an Options and holds the help text. parseOptions goes through the
 * arguments once, storing each value and stopping with a message at the first it cannot use. Which
 * options go together is checked only after the loop, because they may come in any order.
 * parseWindowSize and parseScale are shared with the config file, so both places accept the same
 * words.
 */
#include "app/options.h"

#include "app/key_script.h"
#include "app/xdg_directory.h"
#include "backends/window/window_backend.h"
#include "machine/quoted.h"

#include <charconv>
#include <cstring>

// The limits are written out as text: 320x240, 64 MiB and 1 MiB repeat the minimum window size,
// MAX_SCRIPT_BYTES and MAX_CONFIG_BYTES. A change to one of those, or to an option in
// parseOptions, has to be made here by hand.
const char* const USAGE =
    "usage: kaplix [--config FILE] [--fullscreen | --windowed] [--window-size WxH]\n"
    "              [--scale sharp|integer] [--reduced-flashing] [--no-gamepad]\n"
    "              [--no-pause-on-focus-loss] [--daily]\n"
    "              [--dir DIR] [--data-dir DIR]\n"
    "              [--record FILE] [--dump-state FILE] [--dump-screen FILE] [--overwrite]\n"
    "       kaplix --headless --keys FILE --end-ms MS [--time-of-day S] [--dir DIR]\n"
    "              [--data-dir DIR] [--record FILE] [--dump-state FILE] [--dump-screen FILE]\n"
    "              [--overwrite]\n"
    "       kaplix [--headless] --replay FILE [WINDOW OPTIONS] [--data-dir DIR]\n"
    "              [--dump-state FILE] [--dump-screen FILE] [--overwrite]\n"
    "       kaplix --help | --version\n"
    "\n"
    "Without --headless the game opens its window at the title: a digit chooses the\n"
    "start level, Enter starts a game.\n"
    "\n"
    "  --config FILE      the window's settings and key bindings, written with the\n"
    "                     defaults when missing (default\n"
    "                     $XDG_CONFIG_HOME/kaplix/kaplix.conf or ~/.config/kaplix/kaplix.conf)\n"
    "  --fullscreen       start in fullscreen (Alt+Enter or F11 toggles it)\n"
    "  --windowed         start in a window\n"
    "  --window-size WxH  the window's size at the start, at least 320x240; one\n"
    "                     larger than the screen is shrunk to fit it\n"
    "  --scale sharp|integer\n"
    "                     the 4:3 picture as large as the window allows, whole\n"
    "                     dots with a blend at the seams (sharp), or no blend and\n"
    "                     black around (integer)\n"
    "  --reduced-flashing hold the game's strobes still on the screen (else they\n"
    "                     blink slowly, at most three flashes a second)\n"
    "  --no-gamepad       no gamepad, the keyboard only\n"
    "  --no-pause-on-focus-loss\n"
    "                     keep the game going while its window is unfocused\n"
    "  --daily            play the daily challenge: every game starts at the time\n"
    "                     of day of today's challenge (UTC), so it gets the same\n"
    "                     pieces as every other player's today\n"
    "  --dir DIR          where the settings and record files are kept, a directory\n"
    "                     that exists (default $XDG_DATA_HOME/kaplix or\n"
    "                     ~/.local/share/kaplix)\n"
    "  --data-dir DIR     where the background pictures are found (default the\n"
    "                     installed share/kaplix, or beside the executable)\n"
    "  --headless         no window: a virtual clock driven by a key script\n"
    "  --keys FILE        the key script: one 'MS KEY [KEY ...]' event a line, the\n"
    "                     virtual milliseconds since the start, then the keys\n"
    "                     (esc, enter, space, up, down, left, right, kp5, a letter,\n"
    "                     a digit, quit...); '#' starts a comment\n"
    "  --end-ms MS        stop the run when the virtual clock reaches MS\n"
    "  --time-of-day S    the clock's time of day at the start, in seconds (default\n"
    "                     0); it seeds the pieces\n"
    "  --record FILE      write everything the run observes to FILE, as it goes\n"
    "  --replay FILE      run the recorded run again from FILE: at its pace in the\n"
    "                     window, as fast as can be with --headless; in the window\n"
    "                     Space holds it, 1, 2, 4 or 8 sets its speed, R starts it\n"
    "                     again, Esc or Q stops it, whatever the bindings say\n"
    "  --dump-state FILE  at the end, write the game state as JSON\n"
    "  --dump-screen FILE at the end, write the screen and palette as a picture file\n"
    "  --overwrite        let --record and the dumps replace a file of another kind\n"
    "                     (never one the run reads)\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 after an ordinary end, 1 after a failure that ends the game\n"
    "with the red flash (a file that could not be saved, a missing picture), when\n"
    "no window can be opened or a dump cannot be written, 2 for a command line\n"
    "that cannot be used and for a recording that cannot be replayed whole, 128\n"
    "and the signal's number after SIGINT, SIGTERM or SIGHUP (files saved first).\n"
    "Files named here must be regular files (or, to be written, not there yet);\n"
    "a key script is at most 64 MiB, the config file 1 MiB, a recording 1 GiB.\n";

namespace {

// Accepts only a whole number that is not negative and fills the entire text. Empty text, a
// leading blank or '+', and a number too large for the type all fail. "12x" fails as well, but
// leaves 12 in value, so a caller must not use value after false.
template <typename Number> bool parseNumber(const char* text, Number& value) {
    const char* end = text + std::strlen(text);
    auto [stop, problem] = std::from_chars(text, end, value);
    return problem == std::errc() && stop == end && value >= 0;
}

} // namespace

// Sets width and height only when both are good, which lets callers pass their live fields. The
// 'x' must be a small one: "640X480" is refused.
bool parseWindowSize(const std::string& text, int& width, int& height) {
    size_t cross = text.find('x');
    if (cross == std::string::npos)
        return false;
    // Splits at the first 'x': "640x480" gives "640" and "480", while "640x480x2" leaves "480x2",
    // which parseNumber refuses.
    std::string across = text.substr(0, cross), down = text.substr(cross + 1);
    int w = 0, h = 0;
    if (!parseNumber(across.c_str(), w) || !parseNumber(down.c_str(), h) ||
        w < MINIMUM_WINDOW_WIDTH || h < MINIMUM_WINDOW_HEIGHT || w > MAXIMUM_WINDOW_SIDE ||
        h > MAXIMUM_WINDOW_SIDE)
        return false;
    width = w;
    height = h;
    return true;
}

// Case matters here, unlike the yes and no words of the config file: "Sharp" is refused. integer
// is left alone on failure.
bool parseScale(const std::string& text, bool& integer) {
    if (text != "sharp" && text != "integer")
        return false;
    integer = text == "integer";
    return true;
}

// Without a home the files stay in the current directory.
std::string defaultFileDirectory() {
    std::string data = xdgDirectory("XDG_DATA_HOME", ".local/share");
    return data.empty() ? "." : data + "/kaplix";
}

// On false, error holds the message and options may be partly filled. A repeated option is no
// error; the last one wins, so --fullscreen --windowed starts in a window.
bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    // Zero is a valid value for both --end-ms and --time-of-day, so the stored numbers cannot tell
    // whether the options were given; these flags do.
    bool endGiven = false;
    bool timeOfDayGiven = false;
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        // Moves i onto the value, so the loop's own step then passes it. The next argument is
        // taken whatever it looks like: "--keys --headless" names a key script called
        // "--headless". Null comes back only at the end of the arguments, with error already set.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                error = option + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        const char* text = nullptr;
        if (option == "--help") {
            // Parsing goes on after --help and --version, so a bad argument later in the line is
            // still reported.
            options.help = true;
        } else if (option == "--version") {
            options.version = true;
        } else if (option == "--headless") {
            options.headless = true;
        } else if (option == "--fullscreen" || option == "--windowed") {
            // Either option leaves a value behind, true or false. That differs from no value at
            // all, which lets applyCommandLine keep the config file's choice.
            options.fullscreen = option == "--fullscreen";
        } else if (option == "--no-pause-on-focus-loss") {
            options.pauseOnFocusLoss = false;
        } else if (option == "--daily") {
            options.daily = true;
        } else if (option == "--reduced-flashing") {
            options.reducedFlashing = true;
        } else if (option == "--no-gamepad") {
            options.gamepad = false;
        } else if (option == "--overwrite") {
            options.overwrite = true;
        } else if (option == "--window-size") {
            // The assignment is meant: null says that value() found nothing and has already set
            // the message.
            if (!(text = value()))
                return false;
            // A good size always makes windowWidth greater than 0, which is how applyCommandLine
            // knows that one was given.
            if (!parseWindowSize(text, options.windowWidth, options.windowHeight)) {
                error = "--window-size needs WIDTHxHEIGHT, at least " +
                        std::to_string(MINIMUM_WINDOW_WIDTH) + "x" +
                        std::to_string(MINIMUM_WINDOW_HEIGHT) + ", not " + quoted(text);
                return false;
            }
        } else if (option == "--scale") {
            if (!(text = value()))
                return false;
            // Parsed into a local first, so that integerScale gets a value only from a word that
            // was accepted; until then it stays unset.
            bool integer = false;
            if (!parseScale(text, integer)) {
                error = "--scale is sharp or integer, not " + quoted(text);
                return false;
            }
            options.integerScale = integer;
        } else if (option == "--keys" || option == "--dir" || option == "--data-dir" ||
                   option == "--dump-state" || option == "--dump-screen" || option == "--record" ||
                   option == "--replay" || option == "--config") {
            if (!(text = value()))
                return false;
            // An empty value is a slip (an unset variable, say), never a
            // request for the default.
            if (!text[0]) {
                error = option + " needs a value, not an empty one";
                return false;
            }
            // The last arm catches everything not named before it. A new option in the condition
            // above needs its own arm, or its value would land in replayFile.
            std::string& target = option == "--keys"          ? options.keysFile
                                  : option == "--config"      ? options.configFile
                                  : option == "--dir"         ? options.dir
                                  : option == "--data-dir"    ? options.dataDir
                                  : option == "--dump-state"  ? options.dumpStateFile
                                  : option == "--dump-screen" ? options.dumpScreenFile
                                  : option == "--record"      ? options.recordFile
                                                              : options.replayFile;
            target = text;
        } else if (option == "--end-ms") {
            if (!(text = value()))
                return false;
            // The bound matters because main multiplies endMs by NS_PER_MS: at the limit that is
            // 10^12 x 10^6 = 10^18, still within a signed 64-bit number.
            if (!parseNumber(text, options.endMs) || options.endMs > MAX_SCRIPT_MS) {
                error = "--end-ms needs a whole number of milliseconds, not " + quoted(text);
                return false;
            }
            endGiven = true;
        } else if (option == "--time-of-day") {
            if (!(text = value()))
                return false;
            if (!parseNumber(text, options.timeOfDay)) {
                error = "--time-of-day needs a whole number of seconds, not " + quoted(text);
                return false;
            }
            timeOfDayGiven = true;
        } else {
            error = "unknown option " + quoted(option);
            return false;
        }
    }
    // Comes before the checks of combinations, so "--headless --help" prints the help instead of
    // asking for a key script.
    if (options.help || options.version)
        return true;
    // True when any option that belongs to a key script run was given; both the replay and the
    // window refuse these.
    bool scripted = !options.keysFile.empty() || endGiven || timeOfDayGiven;
    // Has to come before the --headless check: a replay brings its own keys and end, so
    // "--headless --replay FILE" is complete without --keys and --end-ms, which that check would
    // demand.
    if (!options.replayFile.empty()) {
        if (scripted || options.daily || !options.recordFile.empty() || !options.dir.empty()) {
            error = "--replay takes the keys, the clock and the files from the recording: it "
                    "goes without --keys, --end-ms, --time-of-day, --daily, --dir and --record";
            return false;
        }
        return true;
    }
    // An empty keysFile can only mean that --keys was not given, since the loop refuses an empty
    // value. --time-of-day may be left out.
    if (options.headless && (options.keysFile.empty() || !endGiven)) {
        error = "--headless needs --keys FILE and --end-ms MS, or --replay FILE";
        return false;
    }
    if (!options.headless && scripted) {
        error = "--keys, --end-ms and --time-of-day need --headless";
        return false;
    }
    // main's headless branch takes its time of day from options.timeOfDay and does not look at
    // daily, so accepting the option here would silently do nothing.
    if (options.headless && options.daily) {
        error = "--daily is for the window: headless, --time-of-day gives the time of day";
        return false;
    }
    return true;
}
