// The key script: any text parses without harm; an accepted script gives
// its events in time order within the script's range, and a refused one says
// why in a short message with no raw control byte.

#include "app/key_script.h"
#include "machine/timing.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Bad words are quoted as excerpts, so no message grows with its input.
constexpr size_t MESSAGE_LIMIT = 512;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptedKey> keys;
    std::string error;
    if (parseKeyScript(text, "keys.txt", keys, error)) {
        int64_t last = 0;
        for (const ScriptedKey& key : keys) {
            if (key.ns < last || key.ns > MAX_SCRIPT_MS * NS_PER_MS)
                std::abort();
            last = key.ns;
        }
    } else {
        if (error.size() > MESSAGE_LIMIT)
            std::abort();
        for (char c : error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                std::abort();
    }
    return 0;
}
