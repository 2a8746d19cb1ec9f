/*
 * Turns a key script into a list of timed events, in file order, for the headless backend.
 * loadKeyScript fetches the text and parseKeyScript reads it line by line, stopping at the first
 * bad one. Events are appended as they are met, so after a failure keys still holds those from
 * before it.
 */
#include "app/key_script.h"

#include "machine/file_services.h"
#include "machine/key_names.h"
#include "machine/named_files.h"
#include "machine/quoted.h"
#include "machine/timing.h"

#include <charconv>
#include <sstream>

namespace {

constexpr char QUIT_EVENT[] = "quit";

} // namespace

bool loadKeyScript(const std::string& path, std::vector<ScriptedKey>& keys, std::string& error) {
    std::string text, why;
    bool found = false;
    if (!readNamedFile(path, MAX_SCRIPT_BYTES, text, found, why)) {
        error = "cannot read the key script " + escaped(path) + ": " + why;
        return false;
    }
    return parseKeyScript(text, escaped(path), keys, error);
}

bool parseKeyScript(const std::string& text, const std::string& name,
                    std::vector<ScriptedKey>& keys, std::string& error) {
    std::istringstream file(text);
    std::string line;
    int64_t lastMs = 0;
    for (int number = 1; std::getline(file, line); number++) {
        // Without a '#', find gives npos and the whole line stays. Here a '#' cuts even inside a
        // word.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        auto fail = [&](const std::string& why) {
            error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        int64_t ms = 0;
        auto [stop, problem] = std::from_chars(word.data(), word.data() + word.size(), ms);
        // "12x" yields 12 but stops at the x, so the end is checked too. The upper bound keeps the
        // product with NS_PER_MS below within 64 bits.
        if (problem != std::errc() || stop != word.data() + word.size() || ms < 0 ||
            ms > MAX_SCRIPT_MS)
            return fail(quoted(word) + " is not a time in milliseconds");
        // Equal times pass, so one moment may be spread over several lines.
        if (ms < lastMs)
            return fail("the time " + word + " is earlier than the line before");
        lastMs = ms;
        bool anyKey = false;
        while (words >> word) {
            KeyPress press;
            if (word == QUIT_EVENT)
                keys.push_back({ms * NS_PER_MS, {}, true});
            else if (keyByName(word, press))
                keys.push_back({ms * NS_PER_MS, press});
            else
                return fail("unknown key " + quoted(word));
            anyKey = true;
        }
        if (!anyKey)
            return fail("a time with no key");
    }
    return true;
}
