// Apart from the rest of the window code: Xlib's header defines names such as
// KeyPress and None as macros.

#include "backends/window/window_shared_image.h"
#include "backends/window/window_surface.h"
#include "backends/window/window_test_hooks.h"
#include "backends/window/window_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr unsigned long RED_MASK = 0xFF0000, GREEN_MASK = 0xFF00, BLUE_MASK = 0xFF;
constexpr int BITS_PER_PIXEL = 32;
// The depths whose pixels are the window's 32-bit words as composed.
constexpr int TRUE_COLOUR_DEPTH = 24, WITH_ALPHA_DEPTH = 32;
// One image is composed while the server may still read the other.
constexpr int IMAGES = 2;

// Shared memory reaches only a server on this machine: one named by a local
// socket, as SDL judges it too.
bool isLocal(const char* name) {
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

// Set by the handler that stands in while the server is asked to attach.
bool refused = false;

int noteRefusal(Display*, XErrorEvent*) {
    refused = true;
    return 0;
}

// For the tests: see window_test_hooks.h.
bool refusalAsked = false;

class SharedImagePresenter : public Presenter {
  public:
    SharedImagePresenter(SDL_Window* sdlWindow, Display* display, Window window,
                         const XWindowAttributes& attributes)
        : sdlWindow_(sdlWindow), display_(display), window_(window), visual_(attributes.visual),
          depth_(attributes.depth), context_(XCreateGC(display, window, 0, nullptr)),
          completion_(XShmGetEventBase(display) + ShmCompletion) {}

    ~SharedImagePresenter() override {
        dropImages();
        XFreeGC(display_, context_);
        XCloseDisplay(display_);
    }

    // Two images of the window's size, made to see that the server takes them.
    bool makeImages(int width, int height) {
        dropImages();
        if (refusalAsked)
            return false;
        for (Image& image : images_) {
            image.image = XShmCreateImage(display_, visual_, depth_, ZPixmap, nullptr,
                                          &image.segment, width, height);
            if (!image.image || image.image->bits_per_pixel != BITS_PER_PIXEL ||
                image.image->byte_order !=
                    (std::endian::native == std::endian::little ? LSBFirst : MSBFirst))
                return dropImages();
            size_t bytes = static_cast<size_t>(image.image->bytes_per_line) * height;
            image.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            if (image.segment.shmid < 0)
                return dropImages();
            void* memory = shmat(image.segment.shmid, nullptr, 0);
            if (memory == reinterpret_cast<void*>(-1)) {
                shmctl(image.segment.shmid, IPC_RMID, nullptr);
                return dropImages();
            }
            image.segment.shmaddr = image.image->data = static_cast<char*>(memory);
            image.segment.readOnly = False;
            refused = false;
            XErrorHandler before = XSetErrorHandler(noteRefusal);
            image.attached = XShmAttach(display_, &image.segment);
            XSync(display_, False);
            XSetErrorHandler(before);
            // Freed by the system once both sides have let go of it.
            shmctl(image.segment.shmid, IPC_RMID, nullptr);
            if (!image.attached || refused) {
                image.attached = false;
                return dropImages();
            }
        }
        width_ = width;
        height_ = height;
        return true;
    }

    bool readPixels(std::vector<uint32_t>& pixels, int& width, int& height) override {
        if (surface_)
            return surface_->read(pixels, width, height);
        const Image& image = images_[(next_ + IMAGES - 1) % IMAGES];
        if (!image.image)
            return false;
        width = width_;
        height = height_;
        pixels.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; y++) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(
                image.image->data + static_cast<size_t>(y) * image.image->bytes_per_line);
            for (int x = 0; x < width; x++)
                pixels[static_cast<size_t>(y) * width + x] = OPAQUE | row[x];
        }
        return true;
    }

    const char* path() const override { return surface_ ? "surface" : "shared image"; }

  protected:
    bool begin(uint32_t*& pixels, int& pitch, int& width, int& height) override {
        if (surface_)
            return surface_->begin(pixels, pitch, width, height);
        SDL_GetWindowSizeInPixels(sdlWindow_, &width, &height);
        if (width <= 0 || height <= 0)
            return false;
        if ((width != width_ || height != height_) && !makeImages(width, height)) {
            // The server took them before (a smaller size, or more memory to
            // spare): SDL's own way still reaches it.
            std::fprintf(stderr,
                         "kaplix: the display refuses shared memory for a %dx%d "
                         "window; drawing through SDL from now on\n",
                         width, height);
            surface_ = std::make_unique<WindowSurface>(sdlWindow_);
            return surface_->begin(pixels, pitch, width, height);
        }
        Image& image = images_[next_];
        if (image.pending)
            awaitCompletion(image);
        pixels = reinterpret_cast<uint32_t*>(image.image->data);
        pitch = image.image->bytes_per_line;
        return true;
    }

    void finish(const SDL_Rect& changed) override {
        if (surface_)
            return surface_->finish(changed);
        Image& image = images_[next_];
        XShmPutImage(display_, window_, context_, image.image, changed.x, changed.y, changed.x,
                     changed.y, changed.w, changed.h, True);
        XFlush(display_);
        image.pending = true;
        next_ = (next_ + 1) % IMAGES;
    }

  private:
    struct Image {
        XShmSegmentInfo segment{};
        XImage* image = nullptr;
        bool attached = false;
        bool pending = false; // put, and the server may still be reading it
    };

    // The completions already read (the flush after each put reads what has
    // come), then those the socket holds, without waiting; then, if the
    // image is still being read, a round trip: the server reads an image as
    // it takes the put, so once it answers it is done with every put before,
    // even one that failed and will never complete.
    void awaitCompletion(Image& image) {
        takeCompletions(QueuedAlready);
        if (image.pending)
            takeCompletions(QueuedAfterReading);
        if (!image.pending)
            return;
        XSync(display_, False);
        for (Image& each : images_)
            each.pending = false;
    }

    // The events queued as Xlib counts them in the given mode: the socket is
    // read once at the most.
    void takeCompletions(int mode) {
        for (int queued = XEventsQueued(display_, mode); queued > 0; queued--) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != completion_)
                continue;
            auto& done = reinterpret_cast<XShmCompletionEvent&>(event);
            for (Image& each : images_)
                if (each.segment.shmseg == done.shmseg)
                    each.pending = false;
        }
    }

    // False, for makeImages to return when the server will not have them.
    bool dropImages() {
        bool pending = false;
        for (const Image& image : images_)
            pending = pending || image.pending;
        if (pending)
            XSync(display_, False);
        for (Image& image : images_) {
            if (image.attached)
                XShmDetach(display_, &image.segment);
            if (image.image)
                XDestroyImage(image.image);
            if (image.segment.shmaddr)
                shmdt(image.segment.shmaddr);
            image = Image{};
        }
        width_ = height_ = 0;
        next_ = 0;
        return false;
    }

    SDL_Window* sdlWindow_;
    Display* display_;
    Window window_;
    Visual* visual_;
    int depth_;
    GC context_;
    int completion_;
    Image images_[IMAGES];
    int next_ = 0; // the image to compose into next
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<WindowSurface> surface_; // once the server refuses the images
};

} // namespace

std::unique_ptr<Presenter> sharedImagePresenter(SDL_Window* window) {
    X11Window x11;
    if (!x11WindowOf(window, x11))
        return nullptr;
    const char* name = DisplayString(x11.display);
    if (!isLocal(name))
        return nullptr;
    // A connection of its own, so that the completions never reach SDL's
    // events and SDL's requests never wait behind the puts.
    Display* display = XOpenDisplay(name);
    if (!display)
        return nullptr;
    XWindowAttributes attributes;
    if (!XShmQueryExtension(display) || !XGetWindowAttributes(display, x11.window, &attributes) ||
        (attributes.depth != TRUE_COLOUR_DEPTH && attributes.depth != WITH_ALPHA_DEPTH) ||
        attributes.visual->red_mask != RED_MASK || attributes.visual->green_mask != GREEN_MASK ||
        attributes.visual->blue_mask != BLUE_MASK) {
        XCloseDisplay(display);
        return nullptr;
    }
    auto presenter =
        std::make_unique<SharedImagePresenter>(window, display, x11.window, attributes);
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    if (!presenter->makeImages(width, height))
        return nullptr;
    return presenter;
}

void refuseSharedImages(bool refuse) {
    refusalAsked = refuse;
}
