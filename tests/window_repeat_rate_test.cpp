// The keys the window repeats itself follow the desktop's repeat: on a real X
// server (Xvfb) of the test's own, whose delay and rate the test sets, and
// the fixed schedule where SDL's offscreen driver has none. The X server's
// part is skipped where Xvfb is not installed.

#include "backends/window/window_held_keys.h"
#include "backends/window/window_repeat_rate.h"
#include "tests/virtual_display.h"
#include "tests/window_support.h"

#include <gtest/gtest.h>

#include <string>

// Last: Xlib defines names such as None and Status as macros.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

TEST(DesktopRepeat, TheWindowRepeatsAtTheXServersDelayAndRate) {
    START_VIRTUAL_DISPLAY(server);
    Display* settings = XOpenDisplay(server.name().c_str());
    ASSERT_NE(settings, nullptr);
    constexpr unsigned DELAY_MS = 250, INTERVAL_MS = 20;
    ASSERT_TRUE(XkbSetAutoRepeatRate(settings, XkbUseCoreKbd, DELAY_MS, INTERVAL_MS));
    XSync(settings, False);
    // SDL keeps the driver it started with: a window of an earlier test in
    // this process may have had another.
    SDL_Quit();
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", server.name().c_str(), 1);
    WindowSetup setup;
    setup.gamepad = false;
    std::string error;
    Backend* backend = createWindowBackend(setup, error);
    ASSERT_NE(backend, nullptr) << error;
    RepeatSchedule schedule = heldKeySchedule();
    EXPECT_EQ(schedule.delayNs, DELAY_MS * NS_PER_MS);
    EXPECT_EQ(schedule.intervalNs, INTERVAL_MS * NS_PER_MS);
    delete backend;
    // Off the server before it goes, which SDL would take for a lost window.
    SDL_Quit();
    XCloseDisplay(settings);
}

TEST(DesktopRepeat, WithoutAnXServerTheWindowKeepsTheFixedSchedule) {
    repeatOnSchedule({NS_PER_SECOND, NS_PER_SECOND});
    SDL_Quit();
    Backend* backend = startWindow();
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(heldKeySchedule().delayNs, REPEAT_DELAY_NS);
    EXPECT_EQ(heldKeySchedule().intervalNs, REPEAT_INTERVAL_NS);
    delete backend;
}

TEST(DesktopRepeat, ADesktopsAnswerIsTakenOnlyWhereItCanBeMeant) {
    const struct {
        unsigned delayMs, intervalMs;
        bool taken;
    } answers[] = {
        {660, 40, true}, // the X server's own default
        {0, 33, true},      {10000, 10000, true}, {500, 0, false},
        {10001, 30, false}, {500, 10001, false},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(std::to_string(answer.delayMs) + " " + std::to_string(answer.intervalMs));
        std::optional<RepeatSchedule> schedule =
            repeatFromDesktop(answer.delayMs, answer.intervalMs);
        ASSERT_EQ(schedule.has_value(), answer.taken);
        if (schedule) {
            EXPECT_EQ(schedule->delayNs, answer.delayMs * NS_PER_MS);
            EXPECT_EQ(schedule->intervalNs, answer.intervalMs * NS_PER_MS);
        }
    }
}
