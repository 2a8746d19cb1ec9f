// The window's pixels in SDL's window surface, sent to the window system at
// each frame's end: the way that serves every window system, and the one
// the shared images fall back on when the X server will no longer take them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

class WindowSurface {
  public:
    // Sets SDL on the window's own pixels, not a texture of SDL's behind
    // them; a player who sets the variable otherwise still has the last word.
    explicit WindowSurface(SDL_Window* window);
    // False when SDL has no surface for the window, with SDL's reason.
    bool available() const;
    // As Presenter::begin and Presenter::finish.
    bool begin(uint32_t*& pixels, int& pitch, int& width, int& height);
    void finish(const SDL_Rect& changed);
    // The window's pixels as last sent (ARGB).
    bool read(std::vector<uint32_t>& pixels, int& width, int& height) const;

  private:
    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;
    std::vector<uint32_t> canvas_;
};
