// The command line: the input is the arguments, each ended by a NUL. Any
// arguments parse without harm; an accepted line is one the program can run
// and a refused one says why in a short message with no raw control byte.

#include "app/key_script.h"
#include "app/options.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Bad words are quoted as excerpts, so no message grows with its input.
constexpr size_t MESSAGE_LIMIT = 512;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = {"kaplix"};
    std::string word;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty())
        words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    Options options;
    std::string error;
    if (parseOptions(static_cast<int>(words.size()), argv.data(), options, error)) {
        if (options.help || options.version)
            return 0;
        // A replay takes its keys and clock from the recording, with or
        // without a window.
        bool scripted =
            !options.keysFile.empty() && options.endMs >= 0 && options.endMs <= MAX_SCRIPT_MS;
        bool unscripted = options.keysFile.empty() && options.endMs < 0;
        bool runnable = !options.replayFile.empty() ? unscripted
                        : options.headless          ? scripted
                                                    : unscripted;
        if (!runnable)
            std::abort();
    } else {
        if (error.empty() || error.size() > MESSAGE_LIMIT)
            std::abort();
        for (char c : error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                std::abort();
    }
    return 0;
}
