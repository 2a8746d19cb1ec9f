/*
 * Wraps the dynamic loader: openModule's handle is what moduleSymbol searches.
 */
#include "machine/modules.h"

#include <dlfcn.h>
#include <unistd.h>

void* openModule(const std::string& path, bool& found, std::string& error) {
    found = access(path.c_str(), F_OK) == 0;
    if (!found)
        return nullptr;
    // RTLD_NOW makes an unresolved function fail here, with a reason, not at its first call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        error = dlerror();
    return module;
}

void* moduleSymbol(void* module, const char* name) {
    return dlsym(module, name);
}
