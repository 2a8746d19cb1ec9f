// The machine in a web page, on emscripten's html5.h: the page's clock paces
// the emulated 70 Hz refresh and 18.2 Hz ticks, its key events feed the BIOS
// key buffer, and the 320 x 200 screen goes to a <canvas> through the palette.
//
// The game sees the clock of the headless backend: time moves only while the
// game waits, to exactly the moment it waited for, and a key arrives at a
// whole millisecond. The page's clock only decides when a wait is over. So a
// run in the page is the headless run of the keys it took in, byte for byte,
// and a paused page (hidden, unfocused or the Pause key; the page's clock
// frozen) is a pause the game never sees.
//
// Each frame passes through the window's flash limiter on its way to the
// canvas, the stricter one with the page's reduced-flashing switch on; the
// game never sees it.
//
// The game loop blocks; each wait yields to the browser through Asyncify.
// The program wakes about once a frame of the browser's at the most, however
// many refreshes and ticks it waits for, and runs all those due before it
// yields again: while the picture moves from refresh to refresh (the title's
// colours), in the middle of the display's first frame after the wait.
// The JavaScript half (browser_backend.js) mounts the files and wakes the
// program; the page paints.
//
// The page hidden or left (a tab closed, a mobile browser discarding it)
// may never come back: the wait it happens in stores what the end of the run
// would store, and goes on waiting.
//
// The page's touch controls press the keys the keyboard would, through
// kaplix_touch; a held one repeats on the game's clock (browser_typematic.h).
// Before each wait the page hears what the game waits for (the title, play,
// the initials), for its hints and for the touch keys that fit.
//
// Pacing a replay, the page's clock runs at the speed the replay controls
// chose, and they may pause it; the flash limiter then judges a frame at most
// each of the page's real refreshes, counted in those, not the replay's, so
// that at any speed nothing flashes faster on the canvas than in a game. Such
// a page stores nothing: the replay keeps its files in memory.

#include "backends/browser/browser_backend.h"
#include "backends/browser/browser_keys.h"
#include "backends/browser/browser_typematic.h"
#include "backends/presentation/flash_limiter.h"
#include "backends/presentation/title_buttons.h"
#include "machine/backend.h"
#include "machine/pc_keys.h"
#include "machine/text_screen.h"
#include "machine/timing.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>

namespace {

// A wait that no key or page event ends is cut into slices this long, so the
// loop notices what the page did even if a wake-up is lost.
constexpr int64_t LONGEST_WAIT_NS = 250 * NS_PER_MS;

// The page's side of the backend, in browser_backend.js.
// clang-format off
// The wait resumes the program itself (browser_backend.js), without a promise.
EM_JS(void, pageWait, (double ms, bool moving), {
    Asyncify.handleSleep((wakeUp) => Module.kaplixWait(ms, moving, wakeUp));
});
EM_JS(void, pageWake, (), { Module.kaplixWakeUp(); });
EM_JS(void, pageShow, (const uint8_t* pixels, int width, int height), {
    Module.kaplixShowPixels(pixels, width, height);
});
EM_JS(void, pagePaused, (bool paused, bool byKeyOnly), { Module.kaplixPaused(paused, byKeyOnly); });
EM_JS(void, pagePrompt, (bool shown), { Module.kaplixPrompt(shown); });
EM_JS(void, pageAwaiting, (const char* what), { Module.kaplixAwaiting(UTF8ToString(what)); });
EM_JS(void, pageKeyHelp, (bool shown), { Module.kaplixKeyHelp(shown); });
EM_JS(double, pageSecondsOfDay, (), { return Module.kaplixSecondsOfDay(); });
EM_ASYNC_JS(int, pageKeepFiles, (), { return await Module.kaplixKeepFiles(); });
EM_ASYNC_JS(void, pageRefreshFiles, (), { await Module.kaplixRefreshFiles(); });
// clang-format on

// The DAC keeps six bits; the top two are repeated below so that 63 is full.
// ARGB, as the flash limiter reads colours.
uint32_t argbColour(const uint8_t* rgb) {
    uint32_t colour = 0xFF000000u;
    for (int i = 0; i < 3; i++) {
        uint32_t v = rgb[i] & DAC_MAX;
        colour |= ((v << 2) | (v >> 4)) << (8 * (2 - i));
    }
    return colour;
}

// The canvas takes its bytes as R, G, B, A: read as a number, ABGR.
uint32_t canvasOrder(uint32_t argb) {
    return (argb & 0xFF00FF00u) | ((argb & 0xFFu) << 16) | ((argb >> 16) & 0xFFu);
}

// What the game waits for, in the page's words (see page/overlays.js).
const char* awaitingName(Awaiting awaiting) {
    switch (awaiting) {
    case Awaiting::TitleMenu:
        return "title";
    case Awaiting::Play:
        return "play";
    case Awaiting::Initials:
        return "initials";
    case Awaiting::Nothing:
        break;
    }
    return "";
}

// The page's switch, which may be set before the backend starts.
bool reducedFlashing = false;
// The replay controls' choice, which too may come before the backend starts.
constexpr int FASTEST_REPLAY = 8;
int replaySpeed = 1;
bool replayPaused = false;
// Whether the page has run anything else since the player's files were last
// taken from its storage.
bool pageYielded = false;

struct ArrivedKey {
    int64_t ns;
    KeyPress press;
};

class BrowserBackend : public Backend {
  public:
    explicit BrowserBackend(const BrowserSetup& setup) : setup_(setup) {
        started_ = emscripten_get_now();
        const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
        emscripten_set_keydown_callback(window, this, true, onKeyDown);
        emscripten_set_keyup_callback(window, this, true, onKeyUp);
        // Not captured: the page's own buttons losing the focus are no pause.
        emscripten_set_blur_callback(window, this, false, onFocus);
        emscripten_set_focus_callback(window, this, false, onFocus);
        emscripten_set_visibilitychange_callback(this, true, onVisibility);
        EmscriptenVisibilityChangeEvent visibility;
        if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
            hidden_ = visibility.hidden;
        updatePause();
        takeFrame(lastRefresh_);
        // Another tab may have stored its record since this one last looked.
        if (!setup_.pacingReplay)
            setFileRefresher(refreshFromStorage);
    }

    int64_t now() override { return clock_; }

    void sleepUntil(int64_t until, bool wakeOnKey) override {
        for (;;) {
            tellAwaiting();
            if (!paused())
                queueRepeat(pageNow());
            int64_t target = until;
            if (wakeOnKey && !arrived_.empty())
                target = std::min(target, std::max(clock_, arrived_.front().ns));
            if (storeAsked_) {
                storeAsked_ = false;
                storeNow();
            }
            int64_t page = pageNow();
            if (page >= target) {
                clock_ = std::max(clock_, target);
                poll();
                return;
            }
            int64_t wait = paused() ? LONGEST_WAIT_NS : std::min(target - page, LONGEST_WAIT_NS);
            if (!paused() && holding())
                wait = std::min(wait, offerHeldFrame(page));
            if (!paused() && typematic_.held())
                wait = std::min(wait, typematic_.nextRepeat() - page);
            double ms = static_cast<double>(wait) / speed_ / NS_PER_MS;
            if (framePending_ && shownRefresh() != lastShown_)
                offerFrame(lastRefresh_);
            if (framePending_)
                ms = std::min(ms, static_cast<double>(refreshStart(lastShown_ + 1) - shownNs()) /
                                      NS_PER_MS);
            pageWait(ms, showLatest());
            pageYielded = true;
        }
    }

    void poll() override {
        tellAwaiting();
        while (!arrived_.empty() && arrived_.front().ns <= clock_) {
            pushKeyPress(arrived_.front().press);
            arrived_.pop_front();
        }
        int64_t refresh = refreshIndex(clock_);
        if (refresh != lastRefresh_) {
            lastRefresh_ = refresh;
            // A frame the flash limiter holds back is shown again until it
            // has caught up with the screen.
            if (screenChanged() || holding())
                offerFrame(refresh);
        }
    }

    uint32_t secondsOfDay() override {
        if (setup_.everyReadAtStart)
            return setup_.timeOfDay;
        if (setup_.fixedTimeOfDay)
            return setup_.timeOfDay + static_cast<uint32_t>(clock_ / NS_PER_SECOND);
        return static_cast<uint32_t>(pageSecondsOfDay());
    }

    bool keepFiles() override {
        bool kept = pageKeepFiles() != 0;
        pageYielded = true;
        return kept;
    }

    bool pacingReplay() const { return setup_.pacingReplay; }

    void askToStore() {
        if (setup_.pacingReplay)
            return;
        storeAsked_ = true;
        pageWake();
    }

    // A click on the title screen at x, y of the 320 x 200 picture: a
    // button's key, as if typed. A held page takes none.
    void click(int x, int y) {
        if (paused() || shownAwaiting_ != Awaiting::TitleMenu)
            return;
        if (std::optional<KeyPress> press = titleButtonPress(x, y))
            keyArrived(*press, pageNow());
    }

    // The page's key help holds the game, as the Pause key does, until it
    // is put away or any key of the game is pressed.
    void showKeyHelp(bool shown) {
        if (shown == keyHelp_)
            return;
        keyHelp_ = shown;
        pageKeyHelp(shown);
        updatePause();
    }

    void limitFlashes(bool reduced) {
        FlashSetting setting = reduced ? FlashSetting::Reduced : FlashSetting::General;
        if (setting == limiter_.setting())
            return;
        limiter_ = FlashLimiter(setting);
        renderedVersion_.reset();
        takeFrame(lastRefresh_);
    }

    // A press on the page's touch controls, as the key of that code typing
    // that key; a held one repeats until let go.
    void touch(const char* code, const char* key, bool held) {
        std::optional<KeyPress> press = translateBrowserKey(code, key, false);
        bool pauseKey = std::strcmp(code, "Pause") == 0;
        if ((press || pauseKey) && takeKey(press, pauseKey, false) && held)
            typematic_.hold(code, *press, arrived_.back().ns);
    }

    void letGo(const char* code) { typematic_.letGo(code); }

    // From now on the page's clock runs speed times as fast.
    void changeSpeed(int speed) {
        anchorNs_ = pageNow();
        anchorMs_ = realMs();
        speed_ = speed;
    }

    void pauseByViewer(bool paused) {
        pausedByViewer_ = paused;
        updatePause();
    }

  private:
    // The page's time in milliseconds as it passed, less its pauses.
    double realMs() const {
        return (pausedSince_ >= 0 ? pausedSince_ : emscripten_get_now()) - started_ - pausedMs_;
    }

    // The page's clock in nanoseconds, stopped while the page is paused.
    int64_t pageNow() const {
        return anchorNs_ + static_cast<int64_t>((realMs() - anchorMs_) * speed_ * NS_PER_MS);
    }

    // The page's own time as it passed, pauses and all, and its refresh.
    int64_t shownNs() const {
        return static_cast<int64_t>((emscripten_get_now() - started_) * NS_PER_MS);
    }
    int64_t shownRefresh() const { return refreshIndex(shownNs()); }

    // A replay faster than its pace makes more frames than the page can show:
    // only the first of each of the page's refreshes goes to the limiter, so
    // that it judges the frames as they are shown, and a later one waits for
    // the next refresh.
    void offerFrame(int64_t refresh) {
        if (setup_.pacingReplay) {
            framePending_ = shownRefresh() == lastShown_;
            if (framePending_)
                return;
            lastShown_ = shownRefresh();
        }
        takeFrame(refresh);
    }

    bool paused() const { return pausedSince_ >= 0; }

    // As in the window: a pause by the Pause key lasts until the next key;
    // one by the page going away lasts until it is back.
    void updatePause() {
        bool away = hidden_ || blurred_;
        bool pausing = away || pausedByKey_ || keyHelp_ || pausedByViewer_;
        // The key help says what ends it itself; the replay controls show
        // their own pause.
        pagePaused((away || pausedByKey_) && !keyHelp_, !away);
        if (pausing == paused())
            return;
        if (pausing)
            pausedSince_ = emscripten_get_now();
        else {
            pausedMs_ += emscripten_get_now() - pausedSince_;
            pausedSince_ = -1;
        }
        pageWake();
    }

    bool holding() const { return limiter_.holding(); }

    // While the game waits, a held frame is still offered at each refresh of
    // the page's clock; returns how long until the next one.
    int64_t offerHeldFrame(int64_t page) {
        int64_t refresh = refreshIndex(page);
        if (refresh != heldRefresh_) {
            heldRefresh_ = refresh;
            offerFrame(refresh);
        }
        return refreshStart(refresh + 1) - page;
    }

    // A key counts from the next whole millisecond of the game's time, so a
    // key script can say exactly when it came.
    void keyArrived(KeyPress press, int64_t page) {
        int64_t at = std::max(page, clock_);
        at = (at + NS_PER_MS - 1) / NS_PER_MS * NS_PER_MS;
        if (!arrived_.empty())
            at = std::max(at, arrived_.back().ns);
        arrived_.push_back({at, press});
        pageWake();
    }

    // A held touch key's repeat arrives when it was due, not when the page
    // got round to looking.
    void queueRepeat(int64_t page) {
        if (std::optional<Typematic::Repeat> repeat = typematic_.due(page))
            keyArrived(repeat->press, repeat->ns);
    }

    // What a key does, from the keyboard or the touch controls: while paused
    // it only ends a pause by the Pause key, the Pause key pauses, and any
    // other goes to the game. True when the game takes it.
    bool takeKey(std::optional<KeyPress> press, bool pauseKey, bool repeat) {
        if (paused()) {
            // As on the PC: the key that ends a pause does nothing else; so
            // does the one that puts the key help away.
            if ((pausedByKey_ || keyHelp_) && !repeat) {
                pausedByKey_ = false;
                if (keyHelp_)
                    showKeyHelp(false);
                else
                    updatePause();
            }
            return false;
        }
        if (pauseKey) {
            if (!repeat) {
                pausedByKey_ = true;
                updatePause();
            }
            return false;
        }
        keyArrived(*press, pageNow());
        return true;
    }

    // Whatever the game or the pause takes must not scroll the page or press
    // a button: the handler then says so to the browser.
    static EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void* data) {
        auto* self = static_cast<BrowserBackend*>(data);
        self->noteControlKey(event->code, true);
        // The browser's own shortcuts stay the browser's (Ctrl+Pause too, the
        // Break key). Right Ctrl is the game's turn key, no Ctrl: with it
        // held, R restarts the game as in the window rather than reloading
        // the page (the browser keeps Ctrl+W and Ctrl+T whatever a page says).
        bool ctrlOfTheBrowser = event->ctrlKey && !(self->rightCtrlHeld_ && !self->leftCtrlHeld_);
        if (ctrlOfTheBrowser || event->metaKey || event->altKey)
            return EM_FALSE;
        // F11 and F12 are the browser's; the game never uses Tab, which moves
        // to the page's buttons and back.
        bool functionKey = std::strlen(event->code) <= 3 && event->code[0] == 'F';
        if (functionKey || std::strcmp(event->code, "Tab") == 0)
            return EM_FALSE;
        std::optional<KeyPress> press =
            translateBrowserKey(event->code, event->key, event->shiftKey);
        bool pauseKey = std::strcmp(event->code, "Pause") == 0;
        if (!press && !pauseKey)
            return EM_FALSE;
        // A key the browser does not repeat alike everywhere (Right Ctrl)
        // is repeated on the page's clock while held, and the browser's own
        // repeats of it are dropped.
        bool ownRepeat = repeatsByItself(event->code);
        if (ownRepeat && event->repeat)
            return EM_TRUE;
        if (self->takeKey(press, pauseKey, event->repeat) && ownRepeat)
            self->typematic_.hold(event->code, *press, self->arrived_.back().ns);
        return EM_TRUE;
    }

    static EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* event, void* data) {
        auto* self = static_cast<BrowserBackend*>(data);
        self->noteControlKey(event->code, false);
        if (repeatsByItself(event->code))
            self->typematic_.letGo(event->code);
        return EM_FALSE;
    }

    // Which Ctrl is held: the browser says only that one is.
    void noteControlKey(const char* code, bool down) {
        if (std::strcmp(code, "ControlRight") == 0)
            rightCtrlHeld_ = down;
        else if (std::strcmp(code, "ControlLeft") == 0)
            leftCtrlHeld_ = down;
    }

    // Only a wait lets another tab store anything: the files read at the
    // start are those the page has just taken from storage.
    static void refreshFromStorage() {
        if (!pageYielded)
            return;
        pageRefreshFiles();
        pageYielded = false;
    }

    static EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void* data) {
        auto* self = static_cast<BrowserBackend*>(data);
        self->blurred_ = type == EMSCRIPTEN_EVENT_BLUR;
        // A key let go elsewhere is never heard here.
        if (self->blurred_) {
            self->rightCtrlHeld_ = self->leftCtrlHeld_ = false;
            self->typematic_.letGoAll();
        }
        self->updatePause();
        return EM_FALSE;
    }

    static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
        auto* self = static_cast<BrowserBackend*>(data);
        self->hidden_ = event->hidden;
        self->updatePause();
        if (self->hidden_) {
            self->typematic_.letGoAll();
            self->askToStore();
        }
        return EM_FALSE;
    }

    // The text screen has no title or panels for the page's hints.
    static Awaiting visibleAwaiting() { return textMode ? Awaiting::Nothing : awaiting; }

    // The page's hints follow at once, even into a wait for a key that
    // takes no frame. A replay takes no keys: the hints and the touch keys
    // are not for it.
    void tellAwaiting() {
        if (setup_.pacingReplay || visibleAwaiting() == shownAwaiting_)
            return;
        shownAwaiting_ = visibleAwaiting();
        pageAwaiting(awaitingName(shownAwaiting_));
    }

    bool screenChanged() const {
        if (textMode != shownTextMode_ || anyKeyPrompt != shownPrompt_ ||

            std::memcmp(shownPalette_, displayPalette, sizeof shownPalette_) != 0)
            return true;
        if (textMode)
            return std::memcmp(shownText_, textPage, sizeof shownText_) != 0;
        return std::memcmp(limiter_.givenIndices(), FrameBuffer, FRAME_BUFFER_SIZE) != 0;
    }

    // The frame is taken whole at the refresh, as the monitor would scan it,
    // and judged by the limiter, which keeps the copy; the picture waits for
    // the program to yield.
    void takeFrame(int64_t refresh) {
        if (anyKeyPrompt != shownPrompt_) {
            shownPrompt_ = anyKeyPrompt;
            pagePrompt(shownPrompt_);
        }
        shownTextMode_ = textMode;
        std::memcpy(shownPalette_, displayPalette, sizeof shownPalette_);
        uint32_t colours[FlashLimiter::PALETTE_SIZE];
        for (int i = 0; i < FlashLimiter::PALETTE_SIZE; i++)
            colours[i] = argbColour(&shownPalette_[3 * i]);
        const uint8_t* indices = FrameBuffer;
        if (shownTextMode_) {
            std::memcpy(shownText_, textPage, sizeof shownText_);
            renderTextPage(shownText_, static_cast<uint8_t>(TEXT_PAPER),
                           static_cast<uint8_t>(TEXT_INK), textIndices_);
            indices = textIndices_;
        }
        takenWidth_ = shownTextMode_ ? TEXT_SCREEN_WIDTH : SCREEN_WIDTH;
        takenHeight_ = shownTextMode_ ? TEXT_SCREEN_HEIGHT : SCREEN_HEIGHT;
        limiter_.judgeFrame(indices, colours, takenWidth_, takenHeight_,
                            setup_.pacingReplay ? shownRefresh() : refresh);
    }

    // Just before the program yields to the page: the picture the limiter
    // lets through after the last frame taken, unless the page has it
    // already; however many frames were taken since, every one was judged at
    // its refresh. True when one was handed over: the picture moves, and the
    // next wake had best come in step with the display's frames.
    bool showLatest() {
        if (renderedVersion_ == limiter_.shownVersion())
            return false;
        renderedVersion_ = limiter_.shownVersion();
        limiter_.render(pixels_, canvasOrder);
        pageShow(reinterpret_cast<const uint8_t*>(pixels_), takenWidth_, takenHeight_);
        return true;
    }

    BrowserSetup setup_;
    double started_ = 0;
    double pausedMs_ = 0;
    double pausedSince_ = -1;
    bool hidden_ = false;
    bool blurred_ = false;
    bool pausedByKey_ = false;
    bool keyHelp_ = false;
    bool pausedByViewer_ = false;
    int speed_ = 1;
    int64_t anchorNs_ = 0; // the page's clock at anchorMs_ of its real time
    double anchorMs_ = 0;
    bool rightCtrlHeld_ = false;
    bool leftCtrlHeld_ = false;
    bool storeAsked_ = false;
    int64_t clock_ = 0;
    int64_t lastRefresh_ = 0;
    std::deque<ArrivedKey> arrived_;
    Typematic typematic_;
    FlashLimiter limiter_;
    int64_t heldRefresh_ = -1;
    int64_t lastShown_ = -1; // the page's refresh of the last frame offered
    bool framePending_ = false;
    bool shownTextMode_ = true;
    bool shownPrompt_ = false;
    Awaiting shownAwaiting_ = Awaiting::Nothing;
    uint8_t shownPalette_[PALETTE_BYTES] = {};
    char shownText_[TEXT_ROWS][TEXT_COLUMNS] = {};
    uint8_t textIndices_[TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT] = {};
    // The size of the frames given to the limiter, and the picture last
    // handed over, written from the limiter's shownVersion of that number.
    int takenWidth_ = 0;
    int takenHeight_ = 0;
    std::optional<uint64_t> renderedVersion_;
    uint32_t pixels_[std::max(FRAME_BUFFER_SIZE, TEXT_SCREEN_WIDTH* TEXT_SCREEN_HEIGHT)] = {};
};

BrowserBackend* livePage = nullptr;

} // namespace

Backend* createBrowserBackend(const BrowserSetup& setup) {
    livePage = new BrowserBackend(setup);
    livePage->limitFlashes(reducedFlashing);
    if (setup.pacingReplay) {
        livePage->changeSpeed(replaySpeed);
        livePage->pauseByViewer(replayPaused);
    }
    return livePage;
}

// Whether the keyboard's letter keys type another alphabet, as the browser's
// layout map tells it (see noteLayoutAlphabet); never called by a browser
// that does not tell.
extern "C" EMSCRIPTEN_KEEPALIVE void kaplix_layout_alphabet(bool another) {
    noteLayoutAlphabet(another);
}

// The page's pagehide: the page is left, perhaps without being hidden first.
extern "C" EMSCRIPTEN_KEEPALIVE void kaplix_store() {
    if (livePage)
        livePage->askToStore();
}

// The page's reduced-flashing switch, at the start and whenever it changes.
extern "C" EMSCRIPTEN_KEEPALIVE void kaplix_reduce_flashing(bool on) {
    reducedFlashing = on;
    if (livePage)
        livePage->limitFlashes(on);
}

// The replay controls: how many times its recorded pace a replay runs at
// (1 to FASTEST_REPLAY), and the viewer's pause. A page not replaying keeps
// the game's own pace whatever they say.
extern "C" EMSCRIPTEN_KEEPALIVE void kaplix_replay_speed(int speed) {
    replaySpeed = std::clamp(speed, 1, FASTEST_REPLAY);
    if (livePage && livePage->pacingReplay())
        livePage->changeSpeed(replaySpeed);
}

extern "C" EMSCRIPTEN_KEEPALIVE void kaplix_replay_pause(bool paused) {
    replayPaused = paused;
    if (livePage && livePage->pacingReplay())
        livePage->pauseByViewer(paused);
}

// The page's touch controls (browser_backend.js) write the key's code, then
// its key, each ending in a NUL, here before each call below: they ask for
// room for that many bytes, and get none for names too long.
constexpr int TOUCH_NAMES_SIZE = 64;
char touchNames[TOUCH_NAMES_SIZE];

extern "C" EMSCRIPTEN_KEEPALIVE char* kaplix_touch_names(int bytes) {
    return bytes <= TOUCH_NAMES_SIZE ? touchNames : nullptr;
}

// A touch key pressed (held, for one that repeats).
extern "C" EMSCRIPTEN_KEEPALIVE void kaplix_touch(bool held) {
    touchNames[TOUCH_NAMES_SIZE - 1] = '\0';
    std::size_t codeLength = strnlen(touchNames, TOUCH_NAMES_SIZE - 1);
    const char* key = codeLength + 1 < TOUCH_NAMES_SIZE ? touchNames + codeLength + 1 : "";
    if (livePage)
        livePage->touch(touchNames, key, held);
}

// A held touch key let go.
extern "C" EMSCRIPTEN_KEEPALIVE void kaplix_touch_up() {
    touchNames[TOUCH_NAMES_SIZE - 1] = '\0';
    if (livePage)
        livePage->letGo(touchNames);
}

// A click on the canvas, at x, y of the 320 x 200 picture.
extern "C" EMSCRIPTEN_KEEPALIVE void kaplix_click(int x, int y) {
    if (livePage)
        livePage->click(x, y);
}

// The page's F1 and Keys button.
extern "C" EMSCRIPTEN_KEEPALIVE void kaplix_key_help(bool shown) {
    if (livePage)
        livePage->showKeyHelp(shown);
}
