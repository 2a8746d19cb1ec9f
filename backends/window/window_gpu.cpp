#include "backends/window/window_gpu.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace {

// The device nodes through which OpenGL reaches a GPU on Linux: the direct
// rendering nodes of Mesa's drivers, and NVIDIA's own.
constexpr const char* DRI_DIRECTORY = "/dev/dri";
constexpr const char* DRI_NODE_PREFIXES[] = {"card", "renderD"};
constexpr const char* NVIDIA_CONTROL = "/dev/nvidiactl";

bool anyDriNode() {
    DIR* dri = opendir(DRI_DIRECTORY);
    if (!dri)
        return false;
    bool found = false;
    while (dirent* entry = readdir(dri))
        for (const char* prefix : DRI_NODE_PREFIXES)
            found = found || std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0;
    closedir(dri);
    return found;
}

} // namespace

bool aGpuMayDraw() {
#ifdef __linux__
    // Mesa's own switch to its CPU rasteriser.
    const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (software && *software && std::strcmp(software, "0") != 0)
        return false;
    return anyDriNode() || access(NVIDIA_CONTROL, F_OK) == 0;
#else
    return true;
#endif
}
