#include "app/window_start.h"

#include <dlfcn.h>
#include <unistd.h>

// The module's file name, in each of the places the program looks.
constexpr const char* WINDOW_MODULE = "kaplix-window.so";

Backend* openWindow(const Options& options, const std::vector<std::string>& moduleDirectories,
                    std::string& error) {
    std::string places;
    for (const std::string& directory : moduleDirectories) {
        std::string path = directory + "/" + WINDOW_MODULE;
        places += (places.empty() ? "" : ", ") + directory;
        if (access(path.c_str(), F_OK) != 0)
            continue;
        // Never unloaded: SDL's exit handlers live in it.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            error = dlerror();
            return nullptr;
        }
        auto open = reinterpret_cast<OpenWindowFunction>(dlsym(module, KAPLIX_OPEN_WINDOW_SYMBOL));
        if (!open) {
            error = path + " is not the window module of this program";
            return nullptr;
        }
        return open(options, error);
    }
    error = std::string("no ") + WINDOW_MODULE + " in " + places;
    return nullptr;
}
