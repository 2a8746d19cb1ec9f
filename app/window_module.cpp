// The window module's entry point (see app/window_start.h).

#include "app/config.h"
#include "app/window_start.h"
#include "app/xdg_directory.h"
#include "backends/window/window_backend.h"

#include <cstdio>
#include <type_traits>

// openWindow compares this text with its own version before it calls the entry point.
extern "C" __attribute__((visibility("default"))) const char kaplixWindowModuleVersion[] =
    KAPLIX_VERSION;

extern "C" __attribute__((visibility("default"))) Backend* kaplixOpenWindow(const Options& options,
                                                                            std::string& error) {
    // The loader casts a bare symbol address to this type, which no compiler can check across the
    // two binaries; a changed signature fails the build here instead.
    static_assert(std::is_same_v<decltype(&kaplixOpenWindow), OpenWindowFunction>);
    WindowSetup setup;
    std::string config = options.configFile.empty() ? defaultConfigPath() : options.configFile;
    if (!config.empty()) {
        for (const std::string& warning : loadConfig(config, setup))
            std::fprintf(stderr, "kaplix: %s\n", warning.c_str());
        setup.placeFile = windowPlacePath(config);
        setup.hintsFile = hintsPath(config);
    }
    // Applied after the config file, so that an option given on the command line has the last
    // word.
    applyCommandLine(options, setup);
    return createWindowBackend(setup, error);
}
