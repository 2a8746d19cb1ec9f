// The machine in an SDL2 window: the host clock drives the emulated 70 Hz
// refresh, the keyboard feeds the BIOS key buffer, and window_present.cpp
// shows each changed frame at the 4:3 of a VGA monitor.
//
// The window may hold the machine (focus lost, minimised, the Pause key):
// its clock then stands still, no refresh takes a frame and no key reaches
// the buffer, so the game cannot tell that time passed.

#include "backends/window/window_backend.h"
#include "backends/presentation/flash_limiter.h"
#include "backends/presentation/title_buttons.h"
#include "backends/window/key_bindings.h"
#include "backends/window/window_connection.h"
#include "backends/window/window_event_wait.h"
#include "backends/window/window_fit.h"
#include "backends/window/window_gamepad.h"
#include "backends/window/window_held_keys.h"
#include "backends/window/window_hints.h"
#include "backends/window/window_icon.h"
#include "backends/window/window_keys.h"
#include "backends/window/window_place.h"
#include "backends/window/window_present.h"
#include "backends/window/window_repeat_rate.h"
#include "backends/window/window_screenshot.h"
#include "backends/window/window_test_hooks.h"
#include "machine/backend.h"
#include "machine/named_files.h"
#include "machine/quoted.h"
#include "machine/restart.h"
#include "machine/timing.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

namespace {

// The arrow goes once the mouse has rested this long over the window.
constexpr int64_t CURSOR_REST_NS = 2 * NS_PER_SECOND;
// A line of some thirty letters; anything much longer is not one.
constexpr size_t KEPT_PLACE_BYTES = 256;
// A count of a few digits.
constexpr size_t GAMES_STARTED_BYTES = 32;
// The place of the window of the run that a restart replaced, handed on to
// the run started again (see rememberPlace).
constexpr const char* RESTART_PLACE_VARIABLE = "KAPLIX_RESTART_WINDOW_PLACE";
// The longest single wait, so that a signal is seen soon even if the event
// wait does not wake for it.
constexpr int WAIT_SLICE_MS = 250;
// The game looks at the machine dozens of times while it draws a frame, and
// each read of the window system's connection costs system calls: it is read
// at most this often, a delay no player can feel. Events already in SDL's
// own queue are taken at every look.
constexpr int64_t EVENT_READ_NS = NS_PER_MS;
// Once nothing has come from the window system for this long, and no pad is
// open, the window looks at SDL's connection itself and pumps SDL's events
// only when something came: a window at rest then costs a system call or
// two a frame, not dozens. Around the player's input SDL pumps as it likes.
constexpr int64_t QUIET_AFTER_NS = 250 * NS_PER_MS;
// SDL still pumps this often while the window is quiet, for what it watches
// besides the connection (pads plugged in, its own timers).
constexpr int64_t PUMP_AT_LEAST_NS = WAIT_SLICE_MS * NS_PER_MS;
// While the window is quiet its waits see the connection at once, and the
// game works a millisecond or so between them: the connection is looked at
// this often only while the game is busy for longer.
constexpr int64_t QUIET_EVENT_READ_NS = 4 * NS_PER_MS;

class WindowBackend;
WindowBackend* liveWindow = nullptr;
// Set when the display connection or the window is gone: SDL must not be
// called again, not even by SDL_Quit at the exit.
bool displayGone = false;
// Set at the machine's first poll: from then on a game is running.
bool windowInUse = false;
// For the tests: see window_test_hooks.h.
bool virtualClockAsked = false;

class WindowBackend : public Backend {
  public:
    WindowBackend(SDL_Window* window, std::unique_ptr<Presenter> presenter, bool pauseOnFocusLoss,
                  const std::string& placeFile, const WindowPlace& windowed,
                  const std::string& hintsFile, std::optional<uint32_t> timeOfDay)
        : window_(window), presenter_(std::move(presenter)), pauseOnFocusLoss_(pauseOnFocusLoss),
          timeOfDay_(timeOfDay), start_(std::chrono::steady_clock::now()),
          virtualClock_(virtualClockAsked), watchedEvents_(watchSdlEvents(window)),
          placeFile_(placeFile), windowed_(windowed), hintsFile_(hintsFile) {
        liveWindow = this;
        gamesStarted_ = keptGamesStarted();
        presenter_->offerTitleHint(gamesStarted_ < GAMES_WITH_TITLE_HINT);
        // Black, not whatever the window held, until the first refresh.
        takeFrame();
        presenter_->present(shown_, false, lastRefresh_);
    }

    ~WindowBackend() override {
        rememberPlace();
        liveWindow = nullptr;
        stopGamepads();
        letGoAllKeys();
        presenter_.reset();
        SDL_DestroyWindow(window_);
    }

    int64_t now() override { return (paused_ ? pausedAt_ : hostNow()) - pausedTotal_; }

    void sleepUntil(int64_t until, bool wakeOnKey) override {
        for (;;) {
            poll();
            int64_t t = now();
            if (quitRequested() ||
                (!paused_ && (t >= until || (wakeOnKey && keysPendingCount() > 0))))
                return;
            waitForHost(nextWake(until, t));
        }
    }

    void poll() override {
        windowInUse = true;
        if (displayGone)
            return;
        int64_t host = hostNow();
        if (host >= nextEventRead_) {
            bool quietNow = quiet(host);
            nextEventRead_ = host + (quietNow ? QUIET_EVENT_READ_NS : EVENT_READ_NS);
            if (!quietNow || host >= nextPump_ || sdlEventsPending())
                pump(host);
        }
        SDL_Event event;
        while (!displayGone &&
               SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            handleEvent(event);
        sendAwaitedKey();
        if (displayGone)
            return;
        if (cursorShown_ && hostNow() >= lastMotion_ + CURSOR_REST_NS) {
            SDL_ShowCursor(SDL_DISABLE);
            cursorShown_ = false;
        }
        noteGameStart();
        if (paused_)
            return;
        repeatGamepadDirections(now());
        repeatHeldKeys(now());
        int64_t refresh = refreshIndex(now());
        if (refresh != lastRefresh_) {
            lastRefresh_ = refresh;
            // A frame the flash limiter holds back is shown again until it
            // has caught up with the screen, and a notice goes when its time is up.
            if (screenChanged() || presenter_->holding() || presenter_->noticeEnds(refresh)) {
                takeFrame();
                presenter_->present(shown_, replayHeld_, refresh);
                lastPresent_ = std::chrono::steady_clock::now();
            }
        }
    }

    uint32_t secondsOfDay() override {
        if (timeOfDay_)
            return *timeOfDay_;
        std::time_t t = std::time(nullptr);
        std::tm local;
        localtime_r(&t, &local);
        return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    }

    bool readPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
        return presenter_->readPixels(pixels, width, height);
    }

    const char* presentationPath() const { return presenter_->path(); }

    // A held replay is shown as the window's own pause is, though the
    // window's clock goes on: the replay is what holds the game.
    void showReplay(bool held, int speed) override {
        replaying_ = true;
        replayHeld_ = held;
        presenter_->leaveOutHints();
        presenter_->caption(speed == 1 ? "" : "Replay at " + std::to_string(speed) + "x");
        presenter_->present(shown_, paused_ || replayHeld_, lastRefresh_);
    }

    // At the quit (or when the window is closed by its owner): a failed
    // write costs the next start its place and nothing else. A run started
    // again in place of this one (a replay's R) opens its window where this
    // one is, whatever its command line or the file say.
    void rememberPlace() {
        if (placeRemembered_ || displayGone)
            return;
        placeRemembered_ = true;
        noteWindowedPlace();
        WindowPlace place = windowed_;
        place.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (restartUnderWay())
            setenv(RESTART_PLACE_VARIABLE, formatWindowPlace(place).c_str(), 1);
        std::string why;
        if (!placeFile_.empty() && !replaceFile(placeFile_, formatWindowPlace(place), why))
            std::fprintf(stderr, "kaplix: cannot keep the window's place in %s: %s\n",
                         escaped(placeFile_).c_str(), why.c_str());
    }
    std::chrono::steady_clock::time_point lastPresent() const { return lastPresent_; }
    const std::string& hintShown() const { return presenter_->hintShown(); }
    bool keyHelpShown() const { return keyHelp_; }

  private:
    // A missing file is a newcomer's; a damaged one is named and read as
    // none, so the hint is shown again rather than never.
    int keptGamesStarted() const {
        if (hintsFile_.empty())
            return 0;
        std::string text, why;
        bool found = false;
        int games = 0;
        if (!readNamedFile(hintsFile_, GAMES_STARTED_BYTES, text, found, why) ||
            !parseGamesStarted(text, games, why)) {
            if (found)
                std::fprintf(stderr, "kaplix: %s: %s; the title's hint is shown again\n",
                             escaped(hintsFile_).c_str(), why.c_str());
            return 0;
        }
        return games;
    }

    // A game starts when play follows the title, the fades between them
    // waiting for nothing; a replayed one is no start of the player's. The count is kept only until
    // the hint is done with: after that, no file is written.
    void noteGameStart() {
        if (replaying_ || awaiting == Awaiting::Nothing || awaiting == lastAwaiting_)
            return;
        Awaiting before = lastAwaiting_;
        lastAwaiting_ = awaiting;
        if (before != Awaiting::TitleMenu || awaiting != Awaiting::Play ||
            gamesStarted_ >= GAMES_WITH_TITLE_HINT)
            return;
        gamesStarted_++;
        presenter_->offerTitleHint(gamesStarted_ < GAMES_WITH_TITLE_HINT);
        std::string why;
        if (!hintsFile_.empty() &&
            !replaceFile(hintsFile_, formatGamesStarted(gamesStarted_), why)) {
            std::fprintf(stderr, "kaplix: cannot count the games started in %s: %s\n",
                         escaped(hintsFile_).c_str(), why.c_str());
            hintsFile_.clear();
        }
    }

    int64_t hostNow() const {
        if (virtualClock_)
            return virtualNow_;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start_)
            .count();
    }

    // SDL's connection to the window system can be looked at apart from
    // SDL: see window_event_wait.h.
    bool quiet(int64_t host) const {
        return watchedEvents_ && !gamepadsOpen() && host >= lastEvent_ + QUIET_AFTER_NS;
    }

    void pump(int64_t host) {
        SDL_PumpEvents();
        nextPump_ = host + PUMP_AT_LEAST_NS;
    }

    // On the host clock: when the sleep must look again. Between machine
    // calls the game draws nothing, so a refresh needs a wake only when the
    // screen holds something not yet shown; a held bound key's repeat does.
    int64_t nextWake(int64_t until, int64_t t) const {
        int64_t wake = INT64_MAX;
        if (!paused_) {
            int64_t due = until;
            if (screenChanged())
                due = std::min(due, refreshStart(refreshIndex(t) + 1));
            due = std::min(due, nextKeyRepeat());
            if (due < INT64_MAX - pausedTotal_)
                wake = due + pausedTotal_;
        }
        if (cursorShown_)
            wake = std::min(wake, lastMotion_ + CURSOR_REST_NS);
        return wake;
    }

    // The event wait has millisecond resolution and may oversleep a little,
    // so it stops a millisecond early and the precise sleep does the rest.
    void waitForHost(int64_t wake) {
        int64_t remaining = wake - hostNow();
        if (remaining <= 0)
            return;
        if (virtualClock_) {
            virtualNow_ += std::min<int64_t>(remaining, WAIT_SLICE_MS * NS_PER_MS);
            return;
        }
        int64_t ms = std::min<int64_t>(remaining / NS_PER_MS - 1, WAIT_SLICE_MS);
        if (displayGone) {
            std::this_thread::sleep_for(
                std::chrono::nanoseconds(std::min<int64_t>(remaining, WAIT_SLICE_MS * NS_PER_MS)));
            return;
        }
        int64_t host = hostNow();
        if (quiet(host)) {
            // To the nanosecond, so no precise sleep follows.
            if (host >= nextPump_) {
                pump(host);
                nextEventRead_ = host + EVENT_READ_NS;
                return;
            }
            bool came = awaitSdlEvents(
                std::min({remaining, nextPump_ - host, int64_t{WAIT_SLICE_MS} * NS_PER_MS}));
            // Nothing came while it waited: the poll that follows need not
            // look again at once.
            nextEventRead_ = came ? 0 : hostNow() + QUIET_EVENT_READ_NS;
            return;
        }
        SDL_Event event;
        if (ms > 0) {
            bool got = SDL_WaitEventTimeout(&event, static_cast<int>(ms));
            // The wait has read the connection and watched it since: the
            // poll that follows need not read it again at once.
            nextEventRead_ = hostNow() + EVENT_READ_NS;
            if (got)
                handleEvent(event);
            return;
        }
        std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(wake));
    }

    void handleEvent(const SDL_Event& event) {
        if (event.type != SDL_POLLSENTINEL)
            lastEvent_ = hostNow();
        // Whatever comes between a key and its text, the key came first.
        if (event.type != SDL_TEXTINPUT)
            sendAwaitedKey();
        switch (event.type) {
        case SDL_QUIT:
            requestQuit();
            break;
        case SDL_KEYDOWN:
            handleKey(event.key.keysym, event.key.repeat != 0);
            break;
        case SDL_KEYUP:
            letGoKey(event.key.keysym.scancode);
            break;
        case SDL_TEXTINPUT:
            if (awaited_) {
                awaited_ = withTypedText(*awaited_, event.text.text);
                sendAwaitedKey();
            }
            break;
        case SDL_MOUSEMOTION:
            showCursor();
            break;
        case SDL_MOUSEBUTTONDOWN:
            showCursor();
            if (event.button.button == SDL_BUTTON_LEFT)
                handleClick(event.button.x, event.button.y);
            break;
        case SDL_WINDOWEVENT:
            handleWindowEvent(event.window.event);
            break;
        case SDL_KEYMAPCHANGED:
            lookAtLayout();
            break;
        default:
            // A pad's buttons are keys too: a paused machine takes none.
            if (!paused_)
                handleGamepadEvent(event, now());
            break;
        }
    }

    void showCursor() {
        lastMotion_ = hostNow();
        if (!cursorShown_) {
            SDL_ShowCursor(SDL_ENABLE);
            cursorShown_ = true;
        }
    }

    // A click on one of the title's buttons presses its key, wherever the
    // picture stands in the window; a held machine takes no click.
    void handleClick(int x, int y) {
        if (paused_ || shown_.text || shown_.awaiting != Awaiting::TitleMenu)
            return;
        SDL_Point points{0, 0};
        SDL_GetWindowSize(window_, &points.x, &points.y);
        SDL_Point pixels = presenter_->drawnSize();
        if (pixels.x <= 0 || pixels.y <= 0)
            pixels = points;
        std::optional<SDL_Point> at = screenPointAt(x, y, points, pixels, presenter_->scale());
        if (!at)
            return;
        if (std::optional<KeyPress> press = titleButtonPress(at->x, at->y))
            pushKeyPress(*press);
    }

    // A held key repeats, a bound key on the window's clock; the window's
    // own keys act on the first press only.
    void handleKey(const SDL_Keysym& key, bool repeat) {
        if (showsKeyHelp(key)) {
            if (!repeat) {
                keyHelp_ = !keyHelp_;
                updatePause();
            }
            return;
        }
        if (togglesFullscreen(key)) {
            if (!repeat)
                toggleFullscreen();
            return;
        }
        if (takesScreenshot(key)) {
            if (!repeat) {
                std::string said =
                    saveScreenshot(shown_, wantsBareScreenshot(key) ? ScreenshotSize::Bare
                                                                    : ScreenshotSize::Enlarged);
                // Its time counts from when the save is done: a slow disk
                // must not use it up unseen.
                presenter_->showNotice(said, refreshIndex(now()));
                presenter_->repeat();
            }
            return;
        }
        // A replay takes no game input: its controls are the keys themselves.
        KeysFor keysFor = replaying_ ? KeysFor::Replay : KeysFor::Game;
        std::optional<KeyPress> press = translateKey(key, keysFor);
        bool bound = bindingFor(key, keysFor) != nullptr;
        if (bound && repeat)
            return;
        if (paused_) {
            // As on the PC: the key that ends a pause does nothing else; so
            // does the one that puts the key help away.
            if ((pausedByKey_ || keyHelp_) && !repeat && (press || pausesTheMachine(key))) {
                pausedByKey_ = false;
                keyHelp_ = false;
                updatePause();
            }
            return;
        }
        if (pausesTheMachine(key)) {
            if (!repeat) {
                pausedByKey_ = true;
                updatePause();
            }
            return;
        }
        if (!press)
            return;
        // A replay's viewer holding Space must not hold and free it again
        // and again.
        if (repeat && replaying_)
            return;
        if (bound)
            holdKey(key.scancode, *press, now());
        if (awaitsTypedText(key, keysFor))
            awaited_ = press;
        else
            pushKeyPress(*press);
    }

    // The key whose text had not come by the next event or the end of the
    // events goes as its place has it.
    void sendAwaitedKey() {
        if (awaited_)
            pushKeyPress(*awaited_);
        awaited_.reset();
    }

    void handleWindowEvent(Uint8 what) {
        switch (what) {
        case SDL_WINDOWEVENT_CLOSE:
            requestQuit();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            noteWindowedPlace();
            presenter_->repeat();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            presenter_->repeat();
            break;
        case SDL_WINDOWEVENT_MOVED:
            noteWindowedPlace();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            letGoAllKeys();
            away_ = true;
            updatePause();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            away_ = false;
            updatePause();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) {
                away_ = false;
                updatePause();
            }
            break;
        }
    }

    // The paused span is taken off the clock, so the game's next look at it
    // finds it where it stood.
    void updatePause() {
        bool paused = pausedByKey_ || keyHelp_ || (pauseOnFocusLoss_ && away_);
        if (presenter_->keyHelpShown() != keyHelp_) {
            presenter_->showKeyHelp(keyHelp_);
            if (paused == paused_)
                presenter_->present(shown_, paused_, lastRefresh_);
        }
        if (paused == paused_)
            return;
        if (paused)
            pausedAt_ = hostNow();
        else
            pausedTotal_ += hostNow() - pausedAt_;
        paused_ = paused;
        presenter_->present(shown_, paused_ || replayHeld_, lastRefresh_);
    }

    // Fullscreen and a maximised window cover the place the window had;
    // that place is the one kept.
    void noteWindowedPlace() {
        if (SDL_GetWindowFlags(window_) &
            (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
            return;
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
    }

    void toggleFullscreen() {
        noteWindowedPlace();
        bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    bool screenChanged() const {
        if (textMode != shown_.text || anyKeyPrompt != shown_.anyKeyPrompt ||
            awaiting != shown_.awaiting ||
            std::memcmp(shown_.palette, displayPalette, sizeof shown_.palette) != 0)
            return true;
        if (textMode)
            return std::memcmp(shown_.page, textPage, sizeof shown_.page) != 0;
        return std::memcmp(shown_.screen, FrameBuffer, sizeof shown_.screen) != 0;
    }

    // The frame is copied whole at the refresh, as the monitor would scan it.
    void takeFrame() {
        shown_.text = textMode;
        shown_.anyKeyPrompt = anyKeyPrompt;
        shown_.awaiting = awaiting;
        std::memcpy(shown_.palette, displayPalette, sizeof shown_.palette);
        if (textMode)
            std::memcpy(shown_.page, textPage, sizeof shown_.page);
        else
            std::memcpy(shown_.screen, FrameBuffer, sizeof shown_.screen);
    }

    SDL_Window* window_;
    std::unique_ptr<Presenter> presenter_;
    bool pauseOnFocusLoss_;
    std::optional<uint32_t> timeOfDay_;
    std::chrono::steady_clock::time_point start_;
    bool virtualClock_;
    bool watchedEvents_; // SDL's connection can be looked at apart from SDL
    int64_t virtualNow_ = 0;
    int64_t lastRefresh_ = 0;
    Frame shown_;
    bool pausedByKey_ = false;
    std::optional<KeyPress> awaited_;
    bool away_ = false;
    bool paused_ = false;
    int64_t pausedAt_ = 0;
    int64_t pausedTotal_ = 0;
    bool replaying_ = false;
    bool replayHeld_ = false;
    bool cursorShown_ = true;
    int64_t lastMotion_ = 0;
    int64_t nextEventRead_ = 0;
    int64_t lastEvent_ = 0;
    int64_t nextPump_ = 0;
    std::chrono::steady_clock::time_point lastPresent_;
    std::string placeFile_;
    bool placeRemembered_ = false;
    WindowPlace windowed_;
    std::string hintsFile_;
    int gamesStarted_ = 0;
    Awaiting lastAwaiting_ = Awaiting::Nothing;
    bool keyHelp_ = false;
};

// The game's files are saved as a quit would save them, without another
// word to the server. Once is enough: a quit already under way goes on.
// Before the machine's first look at the window no game has run, and the
// window was never opened as far as the player is concerned.
void onDisplayLost(const char* why) {
    if (displayGone)
        return;
    displayGone = true;
    if (!windowInUse) {
        std::fprintf(stderr, "kaplix: cannot open a window: %s\n", why);
        std::exit(EXIT_FAILURE);
    }
    std::fprintf(stderr, "kaplix: %s; saving and leaving\n", why);
    quitNow();
}

void leaveSdl() {
    if (!displayGone)
        SDL_Quit();
}

// The game ends with std::exit, its window still open.
void rememberPlaceAtExit() {
    if (liveWindow)
        liveWindow->rememberPlace();
}

bool isBlindDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Why no window can be shown, in the player's terms.
std::string noWindowReason(const std::string& sdlError) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string reason;
    if ((!x || !*x) && (!wayland || !*wayland))
        reason = "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    else
        reason = std::string("the display ") + (x && *x ? x : wayland) + " cannot be reached" +
                 (sdlError.empty() ? "" : " (" + sdlError + ")");
    return reason + "; for a run without a window use --headless";
}

// A kept place is restored only where it lies whole within the free area of
// a display that is there now; a damaged file is named and passed over.
std::optional<WindowPlace> keptPlace(const WindowSetup& setup) {
    if (setup.placeFile.empty() || !setup.restorePlace)
        return std::nullopt;
    std::string text, why;
    bool found = false;
    if (!readNamedFile(setup.placeFile, KEPT_PLACE_BYTES, text, found, why)) {
        if (found)
            std::fprintf(stderr, "kaplix: %s: cannot read it: %s; the window opens anew\n",
                         escaped(setup.placeFile).c_str(), why.c_str());
        return std::nullopt;
    }
    WindowPlace place;
    if (!parseWindowPlace(text, place)) {
        std::fprintf(stderr, "kaplix: %s: not a window's place; the window opens anew\n",
                     escaped(setup.placeFile).c_str());
        return std::nullopt;
    }
    for (int display = 0; display < SDL_GetNumVideoDisplays(); display++) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(display, &usable) == 0 && place.x >= usable.x &&
            place.y >= usable.y && place.x + place.width <= usable.x + usable.w &&
            place.y + place.height <= usable.y + usable.h)
            return place;
    }
    return std::nullopt;
}

// The place the run this one started again from handed on, taken once: a
// program this one starts has a place of its own.
std::optional<WindowPlace> restartedPlace() {
    const char* handed = std::getenv(RESTART_PLACE_VARIABLE);
    if (!handed)
        return std::nullopt;
    WindowPlace place;
    bool understood = parseWindowPlace(handed, place);
    unsetenv(RESTART_PLACE_VARIABLE);
    return understood ? std::optional<WindowPlace>(place) : std::nullopt;
}

// The window opens where the run it replaces had it, else on the first
// display, centred in what its panels leave free; a display that cannot tell
// its usable area gets the size as asked.
SDL_Window* createWindow(const WindowSetup& setup, WindowPlace& windowed) {
    std::optional<WindowPlace> kept = restartedPlace();
    if (!kept)
        kept = keptPlace(setup);
    if (kept) {
        windowed = *kept;
        Uint32 flags =
            SDL_WINDOW_RESIZABLE | (kept->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return SDL_CreateWindow("Kaplix", kept->x, kept->y, kept->width, kept->height, flags);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | (setup.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    WindowSize size{setup.width, setup.height};
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    windowed = {0, 0, size.width, size.height, false};
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        bool shrunk = false;
        size = fitWindow(size, {usable.w, usable.h}, shrunk);
        if (shrunk)
            std::fprintf(stderr,
                         "kaplix: a %dx%d window does not fit the screen's free %dx%d; it opens "
                         "at %dx%d\n",
                         setup.width, setup.height, usable.w, usable.h, size.width, size.height);
        x = usable.x + std::max(0, usable.w - size.width) / 2;
        y = usable.y + std::max(0, usable.h - size.height) / 2;
        windowed = {x, y, size.width, size.height, false};
    }
    return SDL_CreateWindow("Kaplix", x, y, size.width, size.height, flags);
}

void setIcon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(WindowIconPixels), WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 32,
        WINDOW_ICON_SIZE * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon)
        return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

} // namespace

Backend* createWindowBackend(const WindowSetup& setup, std::string& error) {
    // The machine layer catches SIGINT and SIGTERM itself, to run the game's
    // shutdown from a machine call.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The emulated refresh paces the frames: a present must never wait for
    // the host's vertical blank, whatever the driver's default.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = noWindowReason(SDL_GetError());
        return nullptr;
    }
    // A driver that draws nowhere would leave the game running unseen until
    // it is killed; only a player who names it gets it.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (isBlindDriver(SDL_GetCurrentVideoDriver()) && !(asked && *asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = noWindowReason("");
        return nullptr;
    }
    watchTheConnection(onDisplayLost);
    // The process ends with std::exit, the backend still in place; SDL then
    // gives the desktop back as it was.
    static bool quitRegistered = false;
    if (!quitRegistered) {
        std::atexit(leaveSdl);
        // Registered after, so run before: SDL must still be there.
        std::atexit(rememberPlaceAtExit);
        quitRegistered = true;
    }

    setKeyBindings(setup.bindings);
    lookAtLayout();
    const char* noGamepad = nullptr;
    if (setup.gamepad && !startGamepads(noGamepad))
        std::fprintf(stderr, "kaplix: no gamepads: %s\n", noGamepad);

    WindowPlace windowed;
    SDL_Window* window = createWindow(setup, windowed);
    if (!window) {
        error = SDL_GetError();
        return nullptr;
    }
    setIcon(window);
    std::unique_ptr<Presenter> presenter = Presenter::create(window, error);
    if (!presenter) {
        SDL_DestroyWindow(window);
        return nullptr;
    }
    // After the renderer, which may have made the window again.
    SDL_SetWindowMinimumSize(window, MINIMUM_WINDOW_WIDTH, MINIMUM_WINDOW_HEIGHT);
    presenter->limitFlashes(setup.reducedFlashing ? FlashSetting::Reduced : FlashSetting::General);
    presenter->scaleBy(setup.scale);
    watchTheWindow(window);
    repeatOnSchedule(desktopRepeat(window).value_or(RepeatSchedule{}));
    return new WindowBackend(window, std::move(presenter), setup.pauseOnFocusLoss, setup.placeFile,
                             windowed, setup.hintsFile, setup.timeOfDay);
}

bool readWindowPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
    return liveWindow && liveWindow->readPixels(pixels, width, height);
}

std::string windowHintShown() {
    return liveWindow ? liveWindow->hintShown() : "";
}

bool windowKeyHelpShown() {
    return liveWindow && liveWindow->keyHelpShown();
}

const char* windowPresentationPath() {
    return liveWindow ? liveWindow->presentationPath() : "";
}

void useVirtualWindowClock() {
    virtualClockAsked = true;
}

int64_t windowLastPresentNs() {
    return liveWindow ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                            liveWindow->lastPresent().time_since_epoch())
                            .count()
                      : 0;
}
