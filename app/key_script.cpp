#include "app/key_script.h"

#include "machine/key_names.h"
#include "machine/timing.h"

#include <charconv>
#include <fstream>
#include <sstream>

bool loadKeyScript(const std::string& path, std::vector<ScriptedKey>& keys, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read the key script " + path;
        return false;
    }
    std::string line;
    int64_t lastMs = 0;
    for (int number = 1; std::getline(file, line); number++) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        auto fail = [&](const std::string& why) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        int64_t ms = 0;
        auto [stop, problem] = std::from_chars(word.data(), word.data() + word.size(), ms);
        if (problem != std::errc() || stop != word.data() + word.size() || ms < 0 ||
            ms > MAX_SCRIPT_MS)
            return fail("'" + word + "' is not a time in milliseconds");
        if (ms < lastMs)
            return fail("the time " + word + " is earlier than the line before");
        lastMs = ms;
        bool anyKey = false;
        while (words >> word) {
            KeyPress press;
            if (!keyByName(word, press))
                return fail("unknown key '" + word + "'");
            keys.push_back({ms * NS_PER_MS, press});
            anyKey = true;
        }
        if (!anyKey)
            return fail("a time with no key");
    }
    return true;
}
