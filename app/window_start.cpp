/*
 * Searches the directories in order and commits to the first that has the module: one that fails
 * to load or to match ends the search with an error, and later directories are not tried.
 */
#include "app/window_start.h"

#include "machine/modules.h"

// The module's file name, in each of the places the program looks.
constexpr const char* WINDOW_MODULE = "kaplix-window.so";

Backend* openWindow(const Options& options, const std::vector<std::string>& moduleDirectories,
                    const std::string& version, std::string& error) {
    std::string places;
    for (const std::string& directory : moduleDirectories) {
        std::string path = directory + "/" + WINDOW_MODULE;
        places += (places.empty() ? "" : ", ") + directory;
        bool found = false;
        void* module = openModule(path, found, error);
        if (!found)
            continue;
        if (!module)
            return nullptr;
        // Both symbols and the version are checked before the call, because Options crosses by
        // reference and both sides must agree on its layout.
        auto built = static_cast<const char*>(moduleSymbol(module, WINDOW_MODULE_VERSION_SYMBOL));
        auto open = reinterpret_cast<OpenWindowFunction>(moduleSymbol(module, OPEN_WINDOW_SYMBOL));
        if (!built || !open || version != built) {
            error = path + " is not the window module of kaplix " + version;
            return nullptr;
        }
        return open(options, error);
    }
    // For directories /a and /b the message ends "in /a, /b".
    error = std::string("no ") + WINDOW_MODULE + " in " + places;
    return nullptr;
}
