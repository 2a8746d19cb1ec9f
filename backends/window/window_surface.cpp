/*
 * Lends a 32-bit buffer to compose a frame in, then sends the changed rectangle to the window.
 * begin gives out the surface's own memory if its layout fits, or else canvas_, and stores
 * surface_ for finish, which must therefore follow a begin that returned true. read stands apart
 * and asks SDL for the surface again.
 */
#include "backends/window/window_surface.h"

namespace {

bool isHostLayout(const SDL_PixelFormat* format) {
    return format->BytesPerPixel == 4 && format->Rmask == 0xFF0000 && format->Gmask == 0xFF00 &&
           format->Bmask == 0xFF;
}

} // namespace

WindowSurface::WindowSurface(SDL_Window* window) : window_(window) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool WindowSurface::available() const {
    return SDL_GetWindowSurface(window_) != nullptr;
}

bool WindowSurface::begin(uint32_t*& pixels, int& pitch, int& width, int& height) {
    // Asked for each frame, because SDL invalidates the surface when the window is resized.
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_)
        return false;
    width = surface_->w;
    height = surface_->h;
    if (isHostLayout(surface_->format)) {
        pixels = static_cast<uint32_t*>(surface_->pixels);
        pitch = surface_->pitch;
        return true;
    }
    // An unusual visual: composed apart, then converted.
    canvas_.resize(static_cast<size_t>(width) * height);
    pixels = canvas_.data();
    // In bytes, as SDL counts it: 960 pixels make 3840.
    pitch = width * 4;
    return true;
}

void WindowSurface::finish(const SDL_Rect& changed) {
    // The whole canvas is converted, though only the changed rectangle is sent.
    if (!isHostLayout(surface_->format))
        SDL_ConvertPixels(surface_->w, surface_->h, SDL_PIXELFORMAT_ARGB8888, canvas_.data(),
                          surface_->w * 4, surface_->format->format, surface_->pixels,
                          surface_->pitch);
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
}

bool WindowSurface::read(std::vector<uint32_t>& pixels, int& width, int& height) const {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface)
        return false;
    width = surface->w;
    height = surface->h;
    pixels.resize(static_cast<size_t>(width) * height);
    return SDL_ConvertPixels(width, height, surface->format->format, surface->pixels,
                             surface->pitch, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                             width * 4) == 0;
}
