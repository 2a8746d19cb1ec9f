// The ways a composed frame reaches the window. A desktop without graphics
// acceleration draws OpenGL on the CPU, with a dozen driver threads and a
// texture upload on top of the work already done: there the window's own
// pixels, handed to the window system as they are, cost least (on an X
// server of this machine, in images shared with it: window_shared_image.h).
// With a real GPU one streaming texture, copied 1:1, keeps the window
// system's compositor on its fast path.

#include "backends/window/window_gpu.h"
#include "backends/window/window_present.h"
#include "backends/window/window_shared_image.h"
#include "backends/window/window_surface.h"

#include <cstring>

namespace {

// Substrings of the OpenGL renderer names of Mesa's and others' rasterisers
// that run on the CPU.
constexpr const char* CPU_RASTERISERS[] = {"llvmpipe", "softpipe", "Software Rasterizer", "swrast",
                                           "SWR"};

constexpr unsigned GL_RENDERER_NAME = 0x1F01;

bool drawsOnTheCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) ||
        std::strcmp(info.name, "software") == 0)
        return true;
    if (std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name =
        getString ? reinterpret_cast<const char*>(getString(GL_RENDERER_NAME)) : nullptr;
    if (!name)
        return false;
    for (const char* rasteriser : CPU_RASTERISERS)
        if (std::strstr(name, rasteriser))
            return true;
    return false;
}

class SurfacePresenter : public Presenter {
  public:
    explicit SurfacePresenter(SDL_Window* window) : surface_(window) {}

    bool available() const { return surface_.available(); }

    bool readPixels(std::vector<uint32_t>& pixels, int& width, int& height) override {
        return surface_.read(pixels, width, height);
    }

    const char* path() const override { return "surface"; }

  protected:
    bool begin(uint32_t*& pixels, int& pitch, int& width, int& height) override {
        return surface_.begin(pixels, pitch, width, height);
    }

    void finish(const SDL_Rect& changed) override { surface_.finish(changed); }

  private:
    WindowSurface surface_;
};

class TexturePresenter : public Presenter {
  public:
    explicit TexturePresenter(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TexturePresenter() override {
        if (texture_)
            SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
    }

    bool readPixels(std::vector<uint32_t>& pixels, int& width, int& height) override {
        // After a present the back buffer's content is undefined, so the
        // texture is copied again and read before it is presented.
        if (!texture_)
            return false;
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        width = width_;
        height = height_;
        pixels.resize(static_cast<size_t>(width) * height);
        bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                         pixels.data(), width * 4) == 0;
        SDL_RenderPresent(renderer_);
        return read;
    }

    const char* path() const override { return "texture"; }

  protected:
    bool begin(uint32_t*& pixels, int& pitch, int& width, int& height) override {
        if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0)
            return false;
        if (!texture_ || width != width_ || height != height_) {
            if (texture_)
                SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
            if (!texture_)
                return false;
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            width_ = width;
            height_ = height;
            canvas_.assign(static_cast<size_t>(width) * height, 0);
        }
        pixels = canvas_.data();
        pitch = width * 4;
        return true;
    }

    void finish(const SDL_Rect& changed) override {
        const uint32_t* first =
            canvas_.data() + static_cast<size_t>(changed.y) * width_ + changed.x;
        SDL_UpdateTexture(texture_, &changed, first, width_ * 4);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

  private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> canvas_;
};

// Asked of a hidden window of its own, so that the game's window is mapped
// at once and made again only when a GPU will draw it.
bool aGpuDraws() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!probe)
        return false;
    SDL_Renderer* renderer = SDL_CreateRenderer(probe, -1, 0);
    bool gpu = renderer && !drawsOnTheCpu(renderer);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(probe);
    return gpu;
}

} // namespace

std::unique_ptr<Presenter> Presenter::create(SDL_Window* window, std::string& error) {
    if (aGpuMayDraw() && aGpuDraws())
        if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0)) {
            if (!drawsOnTheCpu(renderer))
                return std::make_unique<TexturePresenter>(renderer);
            SDL_DestroyRenderer(renderer);
        }
    if (std::unique_ptr<Presenter> shared = sharedImagePresenter(window))
        return shared;
    auto surface = std::make_unique<SurfacePresenter>(window);
    if (!surface->available()) {
        error = SDL_GetError();
        return nullptr;
    }
    return surface;
}
