// What the window backend's tests share: a window on SDL's offscreen driver,
// pushed host events, the shown pixels and a picture whose colours are known.
#pragma once

#include "backends/window/window_backend.h"
#include "backends/window/window_test_hooks.h"
#include "machine/backend.h"
#include "machine/run.h"
#include "machine/timing.h"
#include "tests/temporary_directory.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t RED = 0xFF0000;
constexpr uint32_t BLUE = 0x0055FF;

// A file's whole text (empty when there is none).
inline std::string contentsOf(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline Backend* startWindow(const WindowSetup& setup = {}) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    Backend* backend = createWindowBackend(setup, error);
    if (backend)
        useBackend(backend);
    else
        std::fprintf(stderr, "no window: %s\n", error.c_str());
    return backend;
}

// The backend's window: the only one, whatever number it got when the tests
// share a process.
inline SDL_Window* gameWindow() {
    for (Uint32 id = 1; id <= 64; id++)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    return nullptr;
}

inline void pushKey(SDL_Scancode position, SDL_Keycode symbol, Uint16 modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = position;
    event.key.keysym.sym = symbol;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

// The screen as shown, without alpha.
struct Shown {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;

    uint32_t at(int x, int y) const { return pixels[y * width + x] & 0xFFFFFF; }
};

inline Shown readShown() {
    Shown shown;
    EXPECT_TRUE(readWindowPixels(shown.pixels, shown.width, shown.height));
    return shown;
}

class WindowBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_ = startWindow();
        ASSERT_NE(backend_, nullptr);
    }
    void TearDown() override { delete backend_; }

    Backend* backend_ = nullptr;
};

// The quadrants' colours, red and blue (or, swapped, the other way round)
// and white, shown from the refresh after next.
inline void showQuadrantColours(bool swapped = false) {
    uint8_t palette[PALETTE_BYTES] = {};
    const uint8_t red[] = {63, 0, 0}, blue[] = {0, 21, 63}, white[] = {63, 63, 63};
    std::memcpy(palette + 3, swapped ? blue : red, 3);
    std::memcpy(palette + 6, swapped ? red : blue, 3);
    std::memcpy(palette + 9, white, 3);
    uploadPalette(palette);
    waitNextRetrace();
    waitNextRetrace();
}

// A white frame round four quadrants of red and blue, each colour an index
// whose 6-bit components need expanding.
inline void showQuadrants() {
    setGraphicsMode();
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            bool border = x == 0 || y == 0 || x == SCREEN_WIDTH - 1 || y == SCREEN_HEIGHT - 1;
            bool red = (x < SCREEN_WIDTH / 2) == (y < SCREEN_HEIGHT / 2);
            FrameBuffer[y * SCREEN_WIDTH + x] = border ? 3 : red ? 1 : 2;
        }
    showQuadrantColours();
}

// The colour showQuadrants gives a picture pixel.
inline uint32_t quadrantColour(int x, int y) {
    if (x == 0 || y == 0 || x == SCREEN_WIDTH - 1 || y == SCREEN_HEIGHT - 1)
        return WHITE;
    return (x < SCREEN_WIDTH / 2) == (y < SCREEN_HEIGHT / 2) ? RED : BLUE;
}

} // namespace
