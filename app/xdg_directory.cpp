/*
 * Works out per-user paths from the environment alone, without touching the disk.
 */
#include "app/xdg_directory.h"

#include <cstdlib>

std::string xdgDirectory(const char* variable, const char* homeDefault) {
    const char* directory = std::getenv(variable);
    if (directory && directory[0] == '/')
        return directory;
    const char* home = std::getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/" + homeDefault;
    return "";
}

std::string defaultConfigPath() {
    std::string config = xdgDirectory("XDG_CONFIG_HOME", ".config");
    // An empty directory must stay empty, or the result would be /kaplix/kaplix.conf at the root.
    return config.empty() ? "" : config + "/kaplix/kaplix.conf";
}
