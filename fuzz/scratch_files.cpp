/*
 * The first call makes the directory and hands it to the file services; later calls only write
 * into it.
 */
#include "fuzz/scratch_files.h"

#include "machine/file_services.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string scratch;

void removeScratch() {
    std::filesystem::remove_all(scratch);
}

} // namespace

std::string writeScratchFile(const char* name, const uint8_t* data, size_t size) {
    if (scratch.empty()) {
        std::string pattern = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") +
                              std::string("/kaplix-fuzz-XXXXXX");
        if (!::mkdtemp(pattern.data()))
            std::abort();
        // mkdtemp has replaced the X's in place with the real name.
        scratch = pattern;
        // Runs at a normal exit; an abort leaves the directory behind.
        std::atexit(removeScratch);
        setFileDirectory(scratch);
        setDataDirectories({scratch});
    }
    std::string path = scratch + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // fclose writes out what is still buffered, so its result counts too.
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    return path;
}
