// The page's keys on layouts other than the US one, as the browser's key
// events name them: where the key is (code) and what it types (key).

#include "backends/browser/browser_keys.h"
#include "machine/pc_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct PageKeyCase {
    const char* what;
    const char* code;
    const char* key;
    bool shift;
    std::optional<KeyPress> press;
};

// In order: each layout's letter keys tell the page which alphabet it types.
// clang-format off
const PageKeyCase PAGE_KEY_CASES[] = {
    {"US q",                    "KeyQ",      "q", false, KeyPress{SCAN_Q, 'q'}},
    {"AZERTY , where M is",     "KeyM",      ",", false, std::nullopt},
    {"Russian й",               "KeyQ",      "й", false, KeyPress{0, 'q'}},
    {"Greek α",                 "KeyA",      "α", false, KeyPress{0, 'a'}},
    {"Greek ; where Q is",      "KeyQ",      ";", false, KeyPress{0, 'q'}},
    {"Greek Shift+: where Q is", "KeyQ",     ":", true,  KeyPress{SCAN_Q, 'Q'}},
    {"Greek ; where ; is",      "Semicolon", ";", false, KeyPress{39, ';'}},
    {"US q again",              "KeyQ",      "q", false, KeyPress{SCAN_Q, 'q'}},
    {"US ; where ; is",         "Semicolon", ";", false, KeyPress{39, ';'}},
    {"AZERTY , where M is again", "KeyM",    ",", false, std::nullopt},
};
// clang-format on

} // namespace

TEST(PageKeys, EachLayoutsKeysReachTheGameAsTheTableHasThem) {
    noteLayoutAlphabet(false);
    for (const PageKeyCase& c : PAGE_KEY_CASES) {
        SCOPED_TRACE(c.what);
        std::optional<KeyPress> press = translateBrowserKey(c.code, c.key, c.shift);
        ASSERT_EQ(press.has_value(), c.press.has_value());
        if (press) {
            EXPECT_EQ(press->scan, c.press->scan);
            EXPECT_EQ(press->character, c.press->character);
        }
    }
}
