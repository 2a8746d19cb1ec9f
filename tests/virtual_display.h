// A real X server (Xvfb) of a test's own, for the window tests that need
// more than SDL's offscreen driver. Skipped where Xvfb is not installed.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The server is started by the test and inherited by the child that a
// death test runs the test in again.
constexpr const char* INHERITED_DISPLAY = "KAPLIX_TEST_XVFB_DISPLAY";
constexpr int NOT_INSTALLED = 127;
// Host time: a loaded machine may be slow to start a server or a game, but a
// game that has not done what is awaited after this never will.
constexpr auto PATIENCE = std::chrono::seconds(30);

double secondsLeft(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
}

// An Xvfb on a free display number, stopped at the end of the test. One
// started with options of its own serves its test alone: it is never
// inherited.
class VirtualDisplay {
  public:
    explicit VirtualDisplay(const std::vector<std::string>& options = {})
        : inheritable_(options.empty()) {
        if (const char* inherited = std::getenv(INHERITED_DISPLAY); inherited && inheritable_) {
            name_ = inherited;
            return;
        }
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(ready[0]);
            std::freopen("/dev/null", "w", stderr);
            std::string fd = std::to_string(ready[1]);
            std::vector<const char*> arguments = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten",
                                                  "tcp",  "-screen",    "0",        SCREEN};
            for (const std::string& option : options)
                arguments.push_back(option.c_str());
            arguments.push_back(nullptr);
            execvp("Xvfb", const_cast<char* const*>(arguments.data()));
            _exit(NOT_INSTALLED);
        }
        close(ready[1]);
        // The server writes its display number once it takes connections.
        std::string number;
        auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        pollfd wait = {ready[0], POLLIN, 0};
        char c;
        while (secondsLeft(deadline) > 0 &&
               poll(&wait, 1, static_cast<int>(secondsLeft(deadline) * 1000) + 1) > 0 &&
               read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (!number.empty()) {
            name_ = ":" + number;
            if (inheritable_)
                setenv(INHERITED_DISPLAY, name_.c_str(), 1);
            return;
        }
        int status = 0;
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        installed_ = !(WIFEXITED(status) && WEXITSTATUS(status) == NOT_INSTALLED);
    }

    ~VirtualDisplay() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        if (inheritable_)
            unsetenv(INHERITED_DISPLAY);
    }

    const std::string& name() const { return name_; }
    bool installed() const { return installed_; }

  private:
    static constexpr const char* SCREEN = "1024x768x24";
    bool inheritable_;
    std::string name_;
    pid_t pid_ = -1;
    bool installed_ = true;
};

// Starts the test's server (with the options given), or says why the test
// cannot run.
#define START_VIRTUAL_DISPLAY(server, ...)                                                         \
    VirtualDisplay server{std::vector<std::string>{__VA_ARGS__}};                                  \
    if (server.name().empty()) {                                                                   \
        if (!server.installed())                                                                   \
            GTEST_SKIP() << "Xvfb is not installed";                                               \
        FAIL() << "Xvfb did not start";                                                            \
    }

} // namespace
