#include "tests/temporary_directory.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Every test directory lies in one of the test program's own, removed when
// the program that made it ends: a forked child's directories lie there too,
// so they go with the parent's even when the child ends without its exit
// handlers, and a child that exits leaves the parent's to the parent.
std::string testRoot;
pid_t testRootMaker = 0;

} // namespace

std::string temporaryDirectory() {
    if (testRoot.empty()) {
        char root[] = "/tmp/kaplix-test-XXXXXX";
        if (!mkdtemp(root)) {
            ADD_FAILURE() << "cannot make a temporary directory";
            return "/tmp";
        }
        testRoot = root;
        testRootMaker = getpid();
        std::atexit([] {
            std::error_code ignored;
            if (testRootMaker == getpid())
                std::filesystem::remove_all(testRoot, ignored);
        });
    }
    std::string pattern = testRoot + "/XXXXXX";
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot make a temporary directory";
        return "/tmp";
    }
    return pattern;
}
