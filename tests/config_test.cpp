// The config file of the window's settings: written with its defaults on the
// first run, read back, bad lines named and skipped, the command line on top.

#include "app/config.h"
#include "app/options.h"
#include "app/xdg_directory.h"
#include "backends/window/window_backend.h"
#include "machine/quoted.h"
#include "tests/support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Parses text in the form that follows "bind = ". A text that doesn't parse fails the calling test
// with the parser's reason but doesn't stop it, so the caller goes on with whatever is in bound.
KeyBinding binding(const std::string& text) {
    // Zeroed first, so that the fields a failed parse leaves alone still have defined values.
    KeyBinding bound{};
    std::string why, part;
    EXPECT_TRUE(parseKeyBinding(text, bound, why, part)) << text << ": " << why;
    return bound;
}

// Compares by position: the same bindings in another order count as different. The size check
// comes first and keeps b[i] in range in the loop.
bool sameBindings(const std::vector<KeyBinding>& a, const std::vector<KeyBinding>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        // A host key bound to no press equals only another without one. Once this test has passed,
        // a press in a means there is one in b too, so the next test may dereference both.
        if (a[i].hostKey != b[i].hostKey || a[i].press.has_value() != b[i].press.has_value())
            return false;
        if (a[i].press && (a[i].press->scan != b[i].press->scan ||
                           a[i].press->character != b[i].press->character))
            return false;
    }
    return true;
}

// Takes the words by value because argv needs writable characters: its pointers go into these
// strings, so the vector must not grow or change before the parse is done.
Options commandLine(std::vector<std::string> words) {
    // Slot 0 is the program's name, as in main, so an empty list of words still gives a count of
    // 1.
    std::vector<char*> argv = {const_cast<char*>("kaplix")};
    for (std::string& word : words)
        argv.push_back(word.data());
    Options options;
    std::string error;
    EXPECT_TRUE(parseOptions(static_cast<int>(argv.size()), argv.data(), options, error)) << error;
    return options;
}

} // namespace

TEST(ConfigFile, TheFirstRunWritesEveryDefaultAndReadsItBack) {
    // None of these directories exists yet, so loadConfig has to make the whole chain before it
    // can write the file.
    std::string path = temporaryDirectory() + "/made/on/the/way/kaplix.conf";
    WindowSetup first;
    // A missing file is no cause for a warning; the empty list says so, and the read below shows
    // that the file has been written.
    EXPECT_TRUE(loadConfig(path, first).empty());
    std::string text = readFile(path);
    EXPECT_EQ(text, defaultConfigText());
    // Each setting is sought between two line breaks, so it must be a whole line: "# fullscreen =
    // no" or "window_size = 960x7200" would not be found.
    for (const char* line :
         {"fullscreen = no", "window_size = 960x720", "pause_on_focus_loss = yes",
          "reduced_flashing = no", "gamepad = yes", "bind = Right Ctrl kp5"})
        EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line;

    WindowSetup again;
    again.fullscreen = true; // the file must say otherwise
    EXPECT_TRUE(loadConfig(path, again).empty());
    EXPECT_EQ(readFile(path), text) << "an existing file is never rewritten";
    const WindowSetup defaults;
    EXPECT_EQ(again.fullscreen, defaults.fullscreen);
    EXPECT_EQ(again.width, defaults.width);
    EXPECT_EQ(again.height, defaults.height);
    EXPECT_EQ(again.pauseOnFocusLoss, defaults.pauseOnFocusLoss);
    EXPECT_EQ(again.reducedFlashing, defaults.reducedFlashing);
    EXPECT_EQ(again.gamepad, defaults.gamepad);
    // An assertion, not an expectation: the checks below index bindings[0] and must not run on an
    // empty list.
    ASSERT_TRUE(sameBindings(again.bindings, {binding("Right Ctrl kp5")}));
    EXPECT_EQ(again.bindings[0].hostKey, SDL_SCANCODE_RCTRL);
    EXPECT_EQ(again.bindings[0].press->scan, SCAN_KEYPAD_5);
    // kp5 has a scan code but types nothing, which is a character of 0.
    EXPECT_EQ(again.bindings[0].press->character, 0);
}

TEST(ConfigFile, ReadsEverySettingAndItsOwnBindings) {
    std::string path = temporaryDirectory() + "/kaplix.conf";
    // These lines must read without a warning despite their indentation, trailing spaces, missing
    // spaces around '=', blank line and run of spaces between two keys.
    writeFile(path, "# mine\n"
                    "  fullscreen = yes  \n"
                    "window_size=1280x800\n"
                    "pause_on_focus_loss = no\n"
                    "reduced_flashing = on\n"
                    "gamepad = false\n"
                    "scale = integer\n"
                    "\n"
                    "bind = x kp5\n"
                    "bind = Keypad 0   space\n"
                    "bind = right ctrl none\n");
    // Every plain setting in the file differs from its default here, so a line passed over without
    // a warning still fails a check below.
    WindowSetup setup;
    EXPECT_TRUE(loadConfig(path, setup).empty());
    EXPECT_TRUE(setup.fullscreen);
    EXPECT_EQ(setup.width, 1280);
    EXPECT_EQ(setup.height, 800);
    EXPECT_FALSE(setup.pauseOnFocusLoss);
    EXPECT_TRUE(setup.reducedFlashing);
    EXPECT_FALSE(setup.gamepad);
    EXPECT_EQ(setup.scale, PictureScale::Integer);
    // The file's bindings replace the default one rather than add to it: three bind lines give
    // three entries. In "Keypad 0   space" the last word is the PC key and all before it the host
    // key. "none" gives an entry without a press, which is not the same as no entry.
    EXPECT_TRUE(
        sameBindings(setup.bindings, {KeyBinding{SDL_SCANCODE_X, KeyPress{SCAN_KEYPAD_5, 0}},
                                      KeyBinding{SDL_SCANCODE_KP_0, KeyPress{SCAN_SPACE, ' '}},
                                      KeyBinding{SDL_SCANCODE_RCTRL, std::nullopt}}));
}

TEST(ConfigFile, ABadLineIsNamedWithItsNumberAndTheRestStillApplies) {
    std::string path = temporaryDirectory() + "/kaplix.conf";
    writeFile(path, "fullscreen = maybe\n"     // 1
                    "reduced_flashing = yes\n" // 2
                    "window_size = 100x100\n"  // 3
                    "loudness = 11\n"          // 4
                    "just words\n"             // 5
                    "bind = Hyper Key kp5\n"   // 6
                    "bind = x teleport\n"      // 7
                    "bind = x\n"               // 8
                    "bind = Left Alt kp5\n"    // 9
                    "scale = Integer\n");      // 10
    WindowSetup setup;
    std::vector<std::string> warnings = loadConfig(path, setup);
    const std::vector<std::string> expected = {
        path + ":1: fullscreen is yes or no, not 'maybe'",
        path + ":3: window_size is WIDTHxHEIGHT, at least 320x240, not '100x100'",
        path + ":4: unknown setting 'loudness'",
        path + ":5: not a \"key = value\" line",
        path + ":6: unknown host key 'Hyper Key'",
        path + ":7: unknown PC key 'teleport'",
        path + ":8: a PC key is missing after the host key 'x'",
        path + ":10: scale is sharp or integer, not 'Integer'",
    };
    EXPECT_EQ(warnings, expected);
    EXPECT_EQ(setup.scale, PictureScale::Sharp);
    EXPECT_FALSE(setup.fullscreen);
    EXPECT_TRUE(setup.reducedFlashing);
    // A refused size leaves the default width, not the 100 of the bad line.
    EXPECT_EQ(setup.width, 960);
    // The one good bind line is enough to displace the default binding; the three bad ones add
    // nothing.
    EXPECT_TRUE(sameBindings(setup.bindings, {binding("Left Alt kp5")}));
}

// The player copies the README's sample, trailing comments and all.
TEST(ConfigFile, TheReadmesSampleIsTakenWithoutAWarning) {
    std::string readme = readFile(KAPLIX_README);
    size_t section = readme.find("## The config file");
    ASSERT_NE(section, std::string::npos);
    // The sample is the first fenced block after the heading. The 4 skips the three backquotes and
    // the line break, so a fence at offset 100 gives a sample that starts at 104.
    size_t begin = readme.find("```\n", section) + 4, end = readme.find("```", begin);
    ASSERT_LT(begin, end);
    std::string sample = readme.substr(begin, end - begin);
    ASSERT_NE(sample.find("# --"), std::string::npos) << "the sample carries its comments";
    std::string path = temporaryDirectory() + "/kaplix.conf";
    writeFile(path, sample);
    WindowSetup setup;
    // The four switches start opposite to what the sample says, so the checks below pass only if
    // its lines were really applied.
    setup.fullscreen = setup.reducedFlashing = true;
    setup.gamepad = setup.pauseOnFocusLoss = false;
    EXPECT_EQ(loadConfig(path, setup), std::vector<std::string>{});
    EXPECT_FALSE(setup.fullscreen);
    EXPECT_FALSE(setup.reducedFlashing);
    EXPECT_TRUE(setup.gamepad);
    EXPECT_TRUE(setup.pauseOnFocusLoss);
    EXPECT_EQ(setup.width, 960);
    EXPECT_EQ(setup.height, 720);
    EXPECT_TRUE(sameBindings(setup.bindings, {binding("Right Ctrl kp5")}));
}

TEST(ConfigFile, ASwitchTakesItsSixWordsInAnyCaseAndNamesAnythingElse) {
    struct Case {
        const char* value;
        std::optional<bool> reads; // nothing: a warning, the default kept
    };
    // A '#' starts a comment only after a blank: "off\t#x" reads as off, while "yes#" is one
    // unknown word. Digits, single letters and an empty value are refused.
    const Case cases[] = {
        {"yes", true},        {"YES", true},      {"True", true},   {"on", true},   {"oN", true},
        {"no", false},        {"No", false},      {"FALSE", false}, {"off", false}, {"Off", false},
        {"yes # mine", true}, {"off\t#x", false}, {"1", {}},        {"0", {}},      {"y", {}},
        {"truely", {}},       {"yes#", {}},       {"", {}},         {"yes no", {}}, {"#", {}},
    };
    std::string path = temporaryDirectory() + "/kaplix.conf";
    for (const Case& c : cases) {
        writeFile(path, std::string("gamepad = ") + c.value + "\n");
        // Both starting values are tried. With one alone, a good value that was ignored, or a bad
        // one that changed the setting, could agree with the expected result by chance: "1" must
        // leave true as true and false as false.
        for (bool start : {false, true}) {
            WindowSetup setup;
            setup.gamepad = start;
            std::vector<std::string> warnings = loadConfig(path, setup);
            if (c.reads) {
                // The message is built only when the check fails, so warnings[0] is read only when
                // there is a warning.
                EXPECT_TRUE(warnings.empty()) << c.value << ": " << warnings[0];
                EXPECT_EQ(setup.gamepad, *c.reads) << c.value;
            } else {
                ASSERT_EQ(warnings.size(), 1u) << c.value;
                // rfind from position 0 asks whether the warning starts with this text. The
                // comparison ends at the opening quote, so the quoted value is not checked here.
                EXPECT_EQ(warnings[0].rfind(path + ":1: gamepad is yes or no, not '", 0), 0u)
                    << warnings[0];
                EXPECT_EQ(setup.gamepad, start) << c.value;
            }
        }
    }
}

// A comment may follow any value; a '#' inside a word is the value's own.
TEST(ConfigFile, ACommentAfterAValueIsCutOff) {
    std::string path = temporaryDirectory() + "/kaplix.conf";
    // The blank before '#' may be a space or a tab. In the third line there is none, so "space#"
    // is taken whole as a PC key and refused; the fourth is a comment despite its indentation.
    writeFile(path, "window_size = 1024x768 # mine\n"
                    "bind = Left Alt kp5\t# turn\n"
                    "bind = x space#\n"
                    "   # indented comment\n");
    WindowSetup setup;
    std::vector<std::string> warnings = loadConfig(path, setup);
    EXPECT_EQ(warnings, std::vector<std::string>{path + ":3: unknown PC key 'space#'"});
    EXPECT_EQ(setup.width, 1024);
    EXPECT_EQ(setup.height, 768);
    EXPECT_TRUE(sameBindings(setup.bindings, {binding("Left Alt kp5")}));
}

// A binding that names only a host key, even one of two words whose first
// is a host key of its own, says the PC key is missing.
TEST(ConfigFile, ABindingWithoutAPcKeySaysSo) {
    struct Case {
        const char* value;
        const char* says;
    };
    // A value that is wholly a host key is reported as such before it is split. Otherwise "Right
    // Ctrl" would be the key Right with an unknown PC key 'Ctrl', and "Keypad 0" an unknown host
    // key with the PC key 0. "Right Ctlr" names no host key as a whole, so it is split and its
    // second word is blamed.
    const Case cases[] = {
        {"Right Ctrl", "a PC key is missing after the host key 'Right Ctrl'"},
        {"Left Alt  # for the laptop", "a PC key is missing after the host key 'Left Alt'"},
        {"Keypad 0", "a PC key is missing after the host key 'Keypad 0'"},
        {"x", "a PC key is missing after the host key 'x'"},
        {"", "a binding needs a host key and then a PC key"},
        {"Right Ctlr", "unknown PC key 'Ctlr'"},
        {"Hyper kp5", "unknown host key 'Hyper'"},
    };
    std::string path = temporaryDirectory() + "/kaplix.conf";
    for (const Case& c : cases) {
        writeFile(path, std::string("bind = ") + c.value + "\n");
        WindowSetup setup;
        // Comparing whole lists also proves that there is just one warning for each bad binding.
        EXPECT_EQ(loadConfig(path, setup), std::vector<std::string>{path + ":1: " + c.says})
            << c.value;
    }
}

TEST(ConfigFile, AFileThatCannotBeReadOrWrittenLeavesTheDefaultsWithAWarning) {
    std::string dir = temporaryDirectory();
    fs::create_directories(dir + "/a-directory");
    writeFile(dir + "/a-file", "");
    // The first path exists but is a directory, so it cannot be read as a file. The second needs a
    // directory where a regular file stands, so the defaults cannot be written there.
    for (std::string path : {dir + "/a-directory", dir + "/a-file/kaplix.conf"}) {
        WindowSetup setup;
        std::vector<std::string> warnings = loadConfig(path, setup);
        ASSERT_EQ(warnings.size(), 1u) << path;
        EXPECT_EQ(warnings[0].rfind(path + ": ", 0), 0u) << warnings[0];
        EXPECT_TRUE(sameBindings(setup.bindings, {binding(DEFAULT_BINDING)}));
    }
}

TEST(ConfigFile, TheCommandLineOverridesTheFile) {
    std::string path = temporaryDirectory() + "/kaplix.conf";
    // Each value is the opposite of, or differs from, what the options below ask for, so each
    // option has to change something.
    writeFile(path,
              "fullscreen = yes\nreduced_flashing = no\ngamepad = yes\nwindow_size = 640x480\n"
              "scale = integer\n");
    WindowSetup setup;
    loadConfig(path, setup);
    // The order matters: the file is loaded first and the options go on top. Parsing --config
    // loads nothing here; the call above has already read that path.
    applyCommandLine(
        commandLine({"--windowed", "--reduced-flashing", "--no-gamepad", "--window-size", "800x600",
                     "--scale", "sharp", "--config", path}),
        setup);
    EXPECT_FALSE(setup.fullscreen);
    EXPECT_TRUE(setup.reducedFlashing);
    EXPECT_FALSE(setup.gamepad);
    EXPECT_EQ(setup.width, 800);
    EXPECT_EQ(setup.height, 600);
    EXPECT_EQ(setup.scale, PictureScale::Sharp);
    EXPECT_FALSE(setup.restorePlace) << "the size asked for wins over the kept place";

    // With no options the file's values must stay. An option not given must therefore not act as
    // its default: the width stays 640 and does not go back to 960.
    WindowSetup untouched;
    loadConfig(path, untouched);
    applyCommandLine(commandLine({}), untouched);
    EXPECT_TRUE(untouched.fullscreen);
    EXPECT_EQ(untouched.width, 640);
    EXPECT_EQ(untouched.scale, PictureScale::Integer);
    EXPECT_TRUE(untouched.restorePlace);

    // No file is loaded here, and fullscreen is already off by default. Asking for a window
    // changes nothing in that setting, yet it must still give up the kept place.
    WindowSetup windowed;
    applyCommandLine(commandLine({"--windowed"}), windowed);
    EXPECT_FALSE(windowed.restorePlace) << "so does a fullscreen or not";
}

TEST(ConfigFile, TheWindowsPlaceIsKeptBesideTheFileNeverInIt) {
    // Only the directory comes from the config file's path; the name window.state is fixed. A bare
    // file name has no directory, so the place goes into the current one.
    EXPECT_EQ(windowPlacePath("/home/p/.config/kaplix/kaplix.conf"),
              "/home/p/.config/kaplix/window.state");
    EXPECT_EQ(windowPlacePath("/srv/games/mine.conf"), "/srv/games/window.state");
    EXPECT_EQ(windowPlacePath("mine.conf"), "./window.state");
}

TEST(ConfigFile, TheDefaultPlaceFollowsTheXdgConfigHome) {
    struct Case {
        const char* configHome;
        const char* home;
        const char* path;
    };
    // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise .config under HOME is
    // used. With neither variable set the path is empty.
    const Case cases[] = {
        {"/x/config", "/home/p", "/x/config/kaplix/kaplix.conf"},
        {"relative", "/home/p", "/home/p/.config/kaplix/kaplix.conf"},
        {nullptr, "/home/p", "/home/p/.config/kaplix/kaplix.conf"},
        {nullptr, nullptr, ""},
    };
    // Copies the value into a string, because the pointer from getenv may no longer hold after
    // setenv or unsetenv.
    auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // No value removes the variable, which differs from setting it to an empty string.
    auto set = [](const char* name, const std::optional<std::string>& value) {
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    };
    // The environment belongs to the whole test process, so both variables are kept here and put
    // back after the loop.
    std::optional<std::string> configHome = saved("XDG_CONFIG_HOME"), home = saved("HOME");
    for (const Case& c : cases) {
        set("XDG_CONFIG_HOME",
            c.configHome ? std::optional<std::string>(c.configHome) : std::nullopt);
        set("HOME", c.home ? std::optional<std::string>(c.home) : std::nullopt);
        // An expectation, so that a failure goes on to the lines that restore the environment; an
        // assertion would return before them.
        EXPECT_EQ(defaultConfigPath(), c.path);
    }
    set("XDG_CONFIG_HOME", configHome);
    set("HOME", home);
}

// Nothing but a regular file of bounded size is read, and nothing there is
// replaced: a FIFO waited for a writer, a link to /dev/zero grew without end.
TEST(ConfigFile, OnlyARegularFileOfBoundedSizeIsRead) {
    ::alarm(60);
    std::string dir = temporaryDirectory();
    // Opening a FIFO for reading normally blocks until there is a writer, and none comes here. The
    // alarm turns such a wait into a failure after 60 seconds.
    ASSERT_EQ(::mkfifo((dir + "/fifo.conf").c_str(), 0644), 0);
    // The link is followed: the warning has to name the kind of its target.
    fs::create_symlink("/dev/zero", dir + "/zero.conf");
    writeFile(dir + "/huge.conf", "fullscreen = yes\n");
    // Extends the file with zero bytes to 2 MiB (2097152 bytes) behind one valid line. Reading
    // just the start would turn fullscreen on, which the check in the loop catches.
    fs::resize_file(dir + "/huge.conf", 1 << 21);
    struct Case {
        std::string name;
        std::string says;
    };
    const Case cases[] = {
        {"fifo.conf", "cannot read it: it is a FIFO, not a regular file"},
        {"zero.conf", "cannot read it: it is a character device, not a regular file"},
        {"huge.conf", "cannot read it: it is larger than"},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        WindowSetup setup;
        std::vector<std::string> warnings = loadConfig(path, setup);
        ASSERT_EQ(warnings.size(), 1u) << path;
        // Only the start of the warning is compared, so the size limit itself is not fixed by this
        // test.
        EXPECT_EQ(warnings[0].rfind(path + ": " + c.says, 0), 0u) << warnings[0];
        EXPECT_FALSE(setup.fullscreen) << path;
    }
    // A file that is refused must not be replaced by the defaults: the FIFO is still a FIFO and
    // the large file keeps its length.
    EXPECT_EQ(fs::status(dir + "/fifo.conf").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::file_size(dir + "/huge.conf"), size_t{1} << 21);
    ::alarm(0);
}

// The warnings escape every control byte of the file's name and its lines,
// so that a NUL cannot cut them short, and quote at most an excerpt.
TEST(ConfigFile, WarningsEscapeWhatTheyQuoteAndQuoteOnlyAnExcerpt) {
    std::string path = temporaryDirectory() + "/odd\x1b]0;name\a.conf";
    std::string longValue(1000, 'y');
    // The length 18 is needed because the text has a NUL in it: without it the string would end
    // after "fullscreen = y", and the rest of the line with its line break would be lost.
    writeFile(path, std::string("fullscreen = y\0es\n", 18) + // 1
                        "\x1b[2J = 1\n" +                     // 2
                        "gamepad = " + longValue + "\n" +     // 3
                        "bind = Hyper\x07Key kp5\n" +         // 4
                        "window_size = 1\x7f\n");             // 5
    WindowSetup setup;
    // The name as warnings must show it: each control byte becomes \x and two capital hex digits,
    // so the \a in the path, byte 7, reads \x07.
    std::string name = path.substr(0, path.rfind('/')) + "/odd\\x1B]0;name\\x07.conf";
    const std::vector<std::string> expected = {
        name + ":1: fullscreen is yes or no, not 'y\\x00es'",
        name + ":2: unknown setting '\\x1B[2J'",
        name + ":3: gamepad is yes or no, not '" + std::string(QUOTED_EXCERPT, 'y') + "'...",
        name + ":4: unknown host key 'Hyper\\x07Key'",
        name + ":5: window_size is WIDTHxHEIGHT, at least 320x240, not '1\\x7F'",
    };
    EXPECT_EQ(loadConfig(path, setup), expected);
}
