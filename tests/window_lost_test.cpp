// The window taken away from under the game, on a real X server (Xvfb) of the
// test's own: destroyed by another client, or its connection killed as xkill
// does. Either way the game's quit handler runs and the program ends as after
// a quit. Skipped where Xvfb is not installed.

#include "tests/virtual_display.h"
#include "tests/window_support.h"

#include <SDL_syswm.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Last: Xlib defines names such as None and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

Window windowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

using Loss = void (*)(Display* other, Window window);

void destroyTheWindow(Display* other, Window window) {
    XDestroyWindow(other, window);
}

// As xkill does: the server closes the game's whole connection.
void killTheClient(Display* other, Window window) {
    XKillClient(other, window);
}

// In the child: a window on the server, a quit handler that says it ran,
// then the loss, then refreshes with a changing picture until the game ends.
[[noreturn]] void loseTheWindow(const std::string& display, Loss loss) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", display.c_str(), 1);
    std::string error;
    Backend* backend = createWindowBackend({}, error);
    if (!backend) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        std::_Exit(2);
    }
    useBackend(backend);
    setQuitHandler([] {
        std::fputs("game shutdown ran\n", stderr);
        exitProgram(0);
    });
    setGraphicsMode();
    waitNextRetrace();
    Display* other = XOpenDisplay(display.c_str());
    Window window = windowOf(gameWindow());
    if (!other || !window) {
        std::fputs("cannot reach the window from another client\n", stderr);
        std::_Exit(2);
    }
    loss(other, window);
    XSync(other, False);
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (int i = 0; secondsLeft(deadline) > 0; i++) {
        FrameBuffer[i % FRAME_BUFFER_SIZE] ^= 1;
        waitNextRetrace();
    }
    std::fputs("still running after the window was lost\n", stderr);
    std::_Exit(3);
}

TEST(WindowLostTest, ADestroyedOrKilledWindowRunsTheShutdownAndEndsAsAQuit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    START_VIRTUAL_DISPLAY(server);
    struct Case {
        const char* name;
        Loss loss;
        const char* said;
    };
    const Case cases[] = {
        {"destroyed", destroyTheWindow,
         "the window was destroyed by another program; saving and leaving"},
        {"killed", killTheClient, "the connection to the display is gone; saving and leaving"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(loseTheWindow(server.name(), c.loss), ::testing::ExitedWithCode(0),
                    std::string(c.said) + "\n(.|\n)*game shutdown ran");
    }
}

// The test's own requests may fail while the game changes its window (a
// picture taken of a window just resized); the next look tries again.
int ignoreRequestError(Display*, XErrorEvent*) {
    return 0;
}

// Whether anything but black is shown in the window: the game has drawn.
bool showsAPicture(Display* display, Window window, const XWindowAttributes& attributes) {
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool drawn = false;
    for (int y = 0; y < attributes.height && !drawn; y += 8)
        for (int x = 0; x < attributes.width && !drawn; x += 8)
            drawn = XGetPixel(image, x, y) != 0;
    XDestroyImage(image);
    return drawn;
}

// The game's top-level window once the game shows its picture in it: a child
// of the root (no window manager runs) named Kaplix.
Window gameWindowDrawn(Display* display) {
    Window root, parent, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; i++) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name && std::string(name) == "Kaplix" &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && showsAPicture(display, children[i], attributes))
            found = children[i];
        XFree(name);
    }
    XFree(children);
    return found;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole program at its title: the window destroyed by another client, as
// xdotool windowclose does, ends it as a quit, with its dumps written. The
// window is taken once it shows the title, when the game surely runs.
TEST(WindowLostTest, TheGameWhoseWindowIsDestroyedEndsAsAfterAQuit) {
    START_VIRTUAL_DISPLAY(server);
    char pattern[] = "/tmp/kaplix-lost-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    pid_t game = fork();
    if (game == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::freopen((dir + "/errors").c_str(), "w", stderr);
        setenv("DISPLAY", server.name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        execl(KAPLIX_BINARY, KAPLIX_BINARY, "--config", (dir + "/kaplix.conf").c_str(), "--dir",
              dir.c_str(), "--dump-state", (dir + "/state.json").c_str(),
              static_cast<char*>(nullptr));
        _exit(NOT_INSTALLED);
    }
    Display* other = XOpenDisplay(server.name().c_str());
    ASSERT_NE(other, nullptr);
    XSetErrorHandler(ignoreRequestError);
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    Window window = 0;
    while (!window && secondsLeft(deadline) > 0 && waitpid(game, nullptr, WNOHANG) == 0) {
        window = gameWindowDrawn(other);
        poll(nullptr, 0, 10);
    }
    EXPECT_NE(window, 0u) << "the game showed no window";
    if (window) {
        XDestroyWindow(other, window);
        XSync(other, False);
    }
    XCloseDisplay(other);
    int status = -1;
    while (secondsLeft(deadline) > 0 && waitpid(game, &status, WNOHANG) == 0)
        poll(nullptr, 0, 10);
    if (status == -1) {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
        ADD_FAILURE() << "the game did not end when its window was destroyed";
    }
    std::string errors = readAll(dir + "/errors");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << errors;
    EXPECT_NE(errors.find("the window was destroyed by another program; saving and leaving"),
              std::string::npos)
        << errors;
    EXPECT_NE(readAll(dir + "/state.json").find("\"end\": \"exit\""), std::string::npos);
    std::filesystem::remove_all(dir);
}

} // namespace
