// The machine in an SDL2 window: the host clock drives the emulated 70 Hz
// refresh, the keyboard feeds the BIOS key buffer, and the 320 x 200 screen is
// shown at the 4:3 of a VGA monitor, as large as the window allows; so is the
// 640 x 400 text screen.

#include "machine/backend.h"
#include "machine/flash_limiter.h"
#include "machine/text_screen.h"
#include "machine/timing.h"
#include "machine/window_gamepad.h"
#include "machine/window_keys.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

namespace {

// Where the picture goes in a window of the given size, and the whole multiple
// of 320 x 200 it is first enlarged to with sharp pixels. The text screen's
// dots, half as wide, are enlarged by the same multiple: from the default
// window size up, each then covers enough of the smoothed picture that no
// stroke of a letter fades.
struct Layout {
    SDL_Rect destination;
    int multiple;
};

Layout layoutFor(int width, int height) {
    Layout layout;
    SDL_Rect& rect = layout.destination;
    if (width * 3 >= height * 4) {
        rect.h = height;
        rect.w = (height * 4 + 1) / 3;
    } else {
        rect.w = width;
        rect.h = (width * 3 + 2) / 4;
    }
    rect.x = (width - rect.w) / 2;
    rect.y = (height - rect.h) / 2;
    int across = (rect.w + SCREEN_WIDTH - 1) / SCREEN_WIDTH;
    int down = (rect.h + SCREEN_HEIGHT - 1) / SCREEN_HEIGHT;
    layout.multiple = std::max({1, across, down});
    return layout;
}

// The DAC keeps six bits; the top two are repeated below so that 63 is full.
uint32_t hostColour(const uint8_t* rgb) {
    uint32_t colour = 0xFF000000u;
    for (int i = 0; i < 3; i++) {
        uint32_t v = rgb[i] & 63;
        colour |= ((v << 2) | (v >> 4)) << (16 - 8 * i);
    }
    return colour;
}

class WindowBackend;
WindowBackend* liveWindow = nullptr;

class WindowBackend : public Backend {
  public:
    WindowBackend(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* frame, SDL_Texture* text,
                  bool reducedFlashing)
        : window_(window), renderer_(renderer), frame_(frame), text_(text),
          limiter_(reducedFlashing ? std::make_unique<FlashLimiter>() : nullptr),
          start_(std::chrono::steady_clock::now()) {
        liveWindow = this;
        // Black, not whatever the window held, until the first refresh.
        takeFrame();
        draw();
        SDL_RenderPresent(renderer_);
    }

    ~WindowBackend() override {
        liveWindow = nullptr;
        stopGamepads();
        if (scaled_)
            SDL_DestroyTexture(scaled_);
        SDL_DestroyTexture(text_);
        SDL_DestroyTexture(frame_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
    }

    int64_t now() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start_)
            .count();
    }

    void sleepUntil(int64_t until, bool wakeOnKey) override {
        for (;;) {
            poll();
            int64_t t = now();
            if (t >= until || (wakeOnKey && keysPendingCount() > 0) || quitRequested())
                return;
            waitUntil(std::min(until, refreshStart(refreshIndex(t) + 1)));
        }
    }

    void poll() override {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            handleEvent(event);
        repeatGamepadDirections(now());
        int64_t refresh = refreshIndex(now());
        if (refresh != lastRefresh_) {
            lastRefresh_ = refresh;
            if (screenChanged() || (limiter_ && limiter_->holding())) {
                takeFrame();
                show();
            }
        }
    }

    uint32_t secondsOfDay() override {
        std::time_t t = std::time(nullptr);
        std::tm local;
        localtime_r(&t, &local);
        return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    }

    bool readPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
        // After a present the back buffer's content is undefined, so the
        // frame is drawn again and read before it is presented.
        draw();
        if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0)
            return false;
        pixels.resize(static_cast<size_t>(width) * height);
        bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                         pixels.data(), width * 4) == 0;
        SDL_RenderPresent(renderer_);
        return read;
    }

  private:
    // The event wait has millisecond resolution and may oversleep a little,
    // so it stops a millisecond early and the precise sleep does the rest.
    void waitUntil(int64_t wake) {
        int64_t ms = (wake - now()) / NS_PER_MS - 1;
        SDL_Event event;
        if (ms > 0) {
            if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)))
                handleEvent(event);
            return;
        }
        std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(wake));
    }

    void handleEvent(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
            requestQuit();
            break;
        case SDL_KEYDOWN:
            // A held toggle key repeats; only its first press switches.
            if (togglesFullscreen(event.key.keysym)) {
                if (!event.key.repeat)
                    toggleFullscreen();
            } else if (std::optional<KeyPress> press = translateKey(event.key.keysym)) {
                pushKeyPress(*press);
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                requestQuit();
            else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                     event.window.event == SDL_WINDOWEVENT_EXPOSED)
                show();
            break;
        default:
            handleGamepadEvent(event, now());
        }
    }

    void toggleFullscreen() {
        bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
    }

    bool screenChanged() const {
        if (textMode != shownTextMode_ ||
            std::memcmp(shownPalette_, displayPalette, sizeof shownPalette_) != 0)
            return true;
        if (textMode)
            return std::memcmp(shownText_, textPage, sizeof shownText_) != 0;
        return std::memcmp(shownScreen_, FrameBuffer, sizeof shownScreen_) != 0;
    }

    // The frame is copied whole at the refresh, as the monitor would scan it.
    void takeFrame() {
        shownTextMode_ = textMode;
        std::memcpy(shownPalette_, displayPalette, sizeof shownPalette_);
        if (shownTextMode_) {
            std::memcpy(shownText_, textPage, sizeof shownText_);
            renderTextPage(shownText_, hostColour(&shownPalette_[3 * TEXT_PAPER]),
                           hostColour(&shownPalette_[3 * TEXT_INK]), textPixels_);
            if (limiter_)
                limiter_->filter(textPixels_, TEXT_SCREEN_WIDTH, TEXT_SCREEN_HEIGHT, now());
            SDL_UpdateTexture(text_, nullptr, textPixels_, TEXT_SCREEN_WIDTH * 4);
            return;
        }
        std::memcpy(shownScreen_, FrameBuffer, sizeof shownScreen_);
        uint32_t colours[256];
        for (int i = 0; i < 256; i++)
            colours[i] = hostColour(&shownPalette_[3 * i]);
        for (int i = 0; i < FRAME_BUFFER_SIZE; i++)
            pixels_[i] = colours[shownScreen_[i]];
        if (limiter_)
            limiter_->filter(pixels_, SCREEN_WIDTH, SCREEN_HEIGHT, now());
        SDL_UpdateTexture(frame_, nullptr, pixels_, SCREEN_WIDTH * 4);
    }

    // Enlarged by a whole multiple with sharp pixels, the picture can then be
    // scaled smoothly to any size without blurring more than its edges.
    void draw() {
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        Layout layout = layoutFor(width, height);
        SDL_Texture* source = shownTextMode_ ? text_ : frame_;
        bool scaled = shownTextMode_ ? ensureScaled(TEXT_SCREEN_WIDTH * layout.multiple,
                                                    TEXT_SCREEN_HEIGHT * layout.multiple)
                                     : ensureScaled(SCREEN_WIDTH * layout.multiple,
                                                    SCREEN_HEIGHT * layout.multiple);
        if (scaled) {
            SDL_SetRenderTarget(renderer_, scaled_);
            SDL_RenderCopy(renderer_, source, nullptr, nullptr);
        }
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, scaled ? scaled_ : source, nullptr, &layout.destination);
    }

    bool ensureScaled(int width, int height) {
        if (scaled_ && scaledWidth_ == width && scaledHeight_ == height)
            return true;
        if (scaled_)
            SDL_DestroyTexture(scaled_);
        scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    width, height);
        scaledWidth_ = width;
        scaledHeight_ = height;
        if (!scaled_)
            return false;
        SDL_SetTextureBlendMode(scaled_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
        return true;
    }

    void show() {
        draw();
        SDL_RenderPresent(renderer_);
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* frame_;
    SDL_Texture* text_;
    SDL_Texture* scaled_ = nullptr;
    std::unique_ptr<FlashLimiter> limiter_; // with reduced flashing only
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
    std::chrono::steady_clock::time_point start_;
    int64_t lastRefresh_ = 0;
    bool shownTextMode_ = true;
    uint8_t shownScreen_[FRAME_BUFFER_SIZE] = {};
    uint8_t shownPalette_[PALETTE_BYTES] = {};
    uint32_t pixels_[FRAME_BUFFER_SIZE] = {};
    char shownText_[TEXT_ROWS][TEXT_COLUMNS] = {};
    uint32_t textPixels_[TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT] = {};
};

SDL_Texture* createFrameTexture(SDL_Renderer* renderer, int width, int height) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    }
    return texture;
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
        error = SDL_GetError();
        return nullptr;
    }
    // The process ends with std::exit, the backend still in place; SDL then
    // gives the desktop back as it was.
    static bool quitRegistered = false;
    if (!quitRegistered) {
        std::atexit(SDL_Quit);
        quitRegistered = true;
    }
    setKeyBindings(setup.bindings);
    const char* noGamepad = nullptr;
    if (setup.gamepad && !startGamepads(noGamepad))
        std::fprintf(stderr, "kaplix: no gamepads: %s\n", noGamepad);

    Uint32 flags = SDL_WINDOW_RESIZABLE | (setup.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* window = SDL_CreateWindow("Kaplix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          setup.width, setup.height, flags);
    if (!window) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, MINIMUM_WINDOW_WIDTH, MINIMUM_WINDOW_HEIGHT);
    if (setup.fullscreen)
        SDL_ShowCursor(SDL_DISABLE);

    // The emulated refresh paces the frames; waiting for the host's vertical
    // blank as well would make every present block for up to a host frame.
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* frame =
        renderer ? createFrameTexture(renderer, SCREEN_WIDTH, SCREEN_HEIGHT) : nullptr;
    SDL_Texture* text =
        frame ? createFrameTexture(renderer, TEXT_SCREEN_WIDTH, TEXT_SCREEN_HEIGHT) : nullptr;
    if (!text) {
        error = SDL_GetError();
        // The renderer takes its textures with it.
        if (renderer)
            SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        return nullptr;
    }
    return new WindowBackend(window, renderer, frame, text, setup.reducedFlashing);
}

bool readWindowPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
    return liveWindow && liveWindow->readPixels(pixels, width, height);
}
