// The floor a window's presentation is judged against: a bare Xlib client
// that does the game's title work and nothing else. At every emulated
// refresh (70.086 Hz) it makes a new palette, maps a 320 x 200 picture
// through it and enlarges it by whole pixels (4:3, centred, black bars)
// into a window-sized MIT-SHM image, puts the picture's rectangle and sleeps
// until the next refresh. No toolkit, no GL, no blending.
//
// Usage: kaplix_floor_present [WIDTHxHEIGHT]   (960x720 by default)
// Run under an X server, alone or through bench/pairs.py.

#include "machine/timing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

namespace {

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
constexpr int COLOURS = 256;
constexpr uint32_t OPAQUE = 0xFF000000u;
// Each refresh moves every colour along a ramp, so that every pixel changes.
constexpr uint32_t COLOUR_RAMP = 0x010203u;
constexpr uint32_t COLOUR_MASK = 0xFFFFFFu;

struct Target {
    Display* display = nullptr;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    int width = 0, height = 0;
    // The picture's rectangle in the window, and the picture pixel each of
    // its columns and rows shows.
    int left = 0, top = 0, shownWidth = 0, shownHeight = 0;
    std::vector<int> columnOf, rowOf;
};

void dropImage(Target& target) {
    if (!target.image)
        return;
    XShmDetach(target.display, &target.segment);
    XDestroyImage(target.image);
    shmdt(target.segment.shmaddr);
    target.image = nullptr;
}

bool makeImage(Target& target, Visual* visual, int depth) {
    dropImage(target);
    target.image = XShmCreateImage(target.display, visual, depth, ZPixmap, nullptr, &target.segment,
                                   target.width, target.height);
    if (!target.image)
        return false;
    size_t bytes = static_cast<size_t>(target.image->bytes_per_line) * target.height;
    target.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    target.segment.shmaddr = target.image->data =
        static_cast<char*>(shmat(target.segment.shmid, nullptr, 0));
    target.segment.readOnly = False;
    XShmAttach(target.display, &target.segment);
    XSync(target.display, False);
    // Freed by the system once both sides have let go of it.
    shmctl(target.segment.shmid, IPC_RMID, nullptr);
    std::memset(target.image->data, 0, bytes);
    if (target.width * 3 >= target.height * 4) {
        target.shownHeight = target.height;
        target.shownWidth = target.height * 4 / 3;
    } else {
        target.shownWidth = target.width;
        target.shownHeight = target.width * 3 / 4;
    }
    target.left = (target.width - target.shownWidth) / 2;
    target.top = (target.height - target.shownHeight) / 2;
    target.columnOf.resize(target.shownWidth);
    target.rowOf.resize(target.shownHeight);
    for (int x = 0; x < target.shownWidth; x++)
        target.columnOf[x] = x * PICTURE_WIDTH / target.shownWidth;
    for (int y = 0; y < target.shownHeight; y++)
        target.rowOf[y] = y * PICTURE_HEIGHT / target.shownHeight;
    return true;
}

// A row that shows the same picture row as the one above is a copy of it.
void compose(Target& target, const uint8_t* picture, const uint32_t* colours) {
    int stride = target.image->bytes_per_line / 4;
    uint32_t* first = reinterpret_cast<uint32_t*>(target.image->data) +
                      static_cast<size_t>(target.top) * stride + target.left;
    int shownRow = -1;
    for (int y = 0; y < target.shownHeight; y++) {
        uint32_t* out = first + static_cast<size_t>(y) * stride;
        if (target.rowOf[y] == shownRow) {
            std::memcpy(out, out - stride, sizeof(uint32_t) * target.shownWidth);
            continue;
        }
        shownRow = target.rowOf[y];
        const uint8_t* in = picture + shownRow * PICTURE_WIDTH;
        for (int x = 0; x < target.shownWidth; x++)
            out[x] = colours[in[target.columnOf[x]]];
    }
}

// Waits for the server to have read the image: it must not be written under it.
void awaitCompletion(Display* display, int completion, bool& pending) {
    while (pending) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == completion)
            pending = false;
    }
}

} // namespace

int main(int argc, char** argv) {
    Target target;
    target.width = 960;
    target.height = 720;
    if (argc > 2 ||
        (argc == 2 && std::sscanf(argv[1], "%dx%d", &target.width, &target.height) != 2)) {
        std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    target.display = XOpenDisplay(nullptr);
    if (!target.display || !XShmQueryExtension(target.display)) {
        std::fprintf(stderr, "%s: no X display, or no MIT-SHM on it\n", argv[0]);
        return 1;
    }
    Display* display = target.display;
    int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, target.width,
                                        target.height, 0, 0, 0);
    XStoreName(display, window, "kaplix floor");
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    Atom closing = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &closing, 1);
    XMapWindow(display, window);
    GC context = XCreateGC(display, window, 0, nullptr);
    int completion = XShmGetEventBase(display) + ShmCompletion;
    if (!makeImage(target, visual, depth)) {
        std::fprintf(stderr, "%s: no shared image\n", argv[0]);
        return 1;
    }

    std::vector<uint8_t> picture(PICTURE_WIDTH * PICTURE_HEIGHT);
    for (size_t i = 0; i < picture.size(); i++)
        picture[i] = static_cast<uint8_t>(i * 7);
    uint32_t colours[COLOURS];
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int64_t startNs = start.tv_sec * NS_PER_SECOND + start.tv_nsec;
    bool pending = false, whole = true;
    for (int64_t refresh = 1;; refresh++) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == completion) {
                pending = false;
            } else if (event.type == Expose) {
                whole = true;
            } else if (event.type == ConfigureNotify &&
                       (event.xconfigure.width != target.width ||
                        event.xconfigure.height != target.height)) {
                awaitCompletion(display, completion, pending);
                target.width = event.xconfigure.width;
                target.height = event.xconfigure.height;
                if (!makeImage(target, visual, depth))
                    return 1;
                whole = true;
            } else if (event.type == ClientMessage &&
                       static_cast<Atom>(event.xclient.data.l[0]) == closing) {
                return 0;
            }
        }
        awaitCompletion(display, completion, pending);
        for (int i = 0; i < COLOURS; i++)
            colours[i] =
                OPAQUE | ((static_cast<uint32_t>(i + refresh) * COLOUR_RAMP) & COLOUR_MASK);
        compose(target, picture.data(), colours);
        if (whole)
            XShmPutImage(display, window, context, target.image, 0, 0, 0, 0, target.width,
                         target.height, True);
        else
            XShmPutImage(display, window, context, target.image, target.left, target.top,
                         target.left, target.top, target.shownWidth, target.shownHeight, True);
        XFlush(display);
        pending = true;
        whole = false;
        int64_t wake = startNs + refreshStart(refresh);
        timespec until{static_cast<time_t>(wake / NS_PER_SECOND),
                       static_cast<long>(wake % NS_PER_SECOND)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    }
}
