// The config file: any bytes load without harm. Each warning names the file
// and a line of it, in a short message with no raw control byte; the window
// keeps a size it can open; a file with no bind line keeps the default one.

#include "app/config.h"
#include "fuzz/scratch_files.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The file's name, its line number and an excerpt of the line at most.
constexpr size_t WARNING_LIMIT = 512;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = writeScratchFile("kaplix.conf", data, size);
    WindowSetup setup;
    std::vector<std::string> warnings = loadConfig(path, setup);
    for (const std::string& warning : warnings) {
        if (warning.rfind(path + ":", 0) != 0 || warning.size() > WARNING_LIMIT)
            std::abort();
        for (char c : warning)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                std::abort();
    }
    if (setup.width < MINIMUM_WINDOW_WIDTH || setup.height < MINIMUM_WINDOW_HEIGHT ||
        setup.width > MAXIMUM_WINDOW_SIDE || setup.height > MAXIMUM_WINDOW_SIDE)
        std::abort();
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("bind") == std::string::npos &&
        (setup.bindings.size() != 1 || setup.bindings[0].hostKey == 0))
        std::abort();
    return 0;
}
