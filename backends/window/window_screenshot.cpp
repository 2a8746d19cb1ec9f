/*
 * Turns one frame into a PNG and stores it under a fresh name in the player's pictures directory.
 * saveScreenshot runs the steps in order: find and make the directory, build the pixels with
 * encode, compress them in memory, and only then create the file and write it out. Each step that
 * fails ends the save with a line on stderr and a short text for the window. Failures of the file
 * system are passed along in errno, so it has to be read before another call can change it.
 */
#include "backends/window/window_screenshot.h"

#include "machine/file_services.h"
#include "machine/quoted.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

// Enough for a burst of presses within one second.
constexpr int MOST_NAMES_PER_SECOND = 100;

// An unset variable and an empty one look the same to the callers, which take both as absent.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// What `xdg-user-dir PICTURES` prints: the environment's XDG_PICTURES_DIR,
// else the same file it reads, a line XDG_PICTURES_DIR="$HOME/..." (or an
// absolute path).
std::string picturesDirectory(const std::string& home) {
    std::string named = environment("XDG_PICTURES_DIR");
    if (!named.empty() && named[0] == '/')
        return named;
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty())
        config = home + "/.config";
    // A file that cannot be opened makes the first getline fail, so the search falls through to
    // ~/Pictures.
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0 || line.back() != '"')
            continue;
        // Cuts away the key and the closing quote: a line ending in ="$HOME/Pics" leaves
        // $HOME/Pics, and the step below puts the home in place of its first five characters.
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        // Pointing at the home itself means "not set up" to xdg-user-dir.
        if (!value.empty() && value[0] == '/' && value != home && value != home + "/")
            return value;
    }
    return home + "/Pictures";
}

// A file that did not exist before, or -1.
int createNewFile(const std::string& directory, std::string& path) {
    std::time_t t = std::time(nullptr);
    std::tm local;
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    for (int n = 1; n <= MOST_NAMES_PER_SECOND; n++) {
        // The first try has no number; if that name is taken, the next ones end in -2, -3 and so
        // on up to -100.
        path = directory + "/kaplix-" + stamp;
        if (n > 1)
            path += '-' + std::to_string(n);
        path += ".png";
        // O_EXCL makes the check and the creation one step, so another process cannot slip a file
        // in between and have it overwritten.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a taken name is worth another try. Other errors, such as a missing permission, go
        // back at once with errno as open left it.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The PNG in memory, so that a failed write leaves no file behind.
void encode(const Frame& frame, ScreenshotSize size, png_image& image, std::vector<uint8_t>& pixels,
            std::vector<uint8_t>& colourMap) {
    // libpng's simplified API wants the structure zeroed and its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (size == ScreenshotSize::Bare && !frame.text) {
        // The picture as the game holds it: indices and the palette, which
        // kaplix-kpx from-png --fit makes a background of.
        image.width = SCREEN_WIDTH;
        image.height = SCREEN_HEIGHT;
        image.format = PNG_FORMAT_RGB_COLORMAP;
        image.colormap_entries = 256;
        pixels.assign(frame.screen, frame.screen + FRAME_BUFFER_SIZE);
        colourMap.resize(PALETTE_BYTES);
        // i - i % 3 is the first byte of the entry's triplet, and the shift picks red, green or
        // blue out of the ARGB word. For i = 7 that is the triplet at 6 and a shift of 8: the
        // green of entry 2.
        for (int i = 0; i < PALETTE_BYTES; i++)
            colourMap[i] =
                static_cast<uint8_t>(hostColour(&frame.palette[i - i % 3]) >> (16 - 8 * (i % 3)));
        return;
    }
    std::vector<uint32_t> colours;
    int width = 0, height = 0;
    frameColours(frame, colours, width, height);
    int outWidth = size == ScreenshotSize::Bare ? width : SCREENSHOT_WIDTH;
    int outHeight = size == ScreenshotSize::Bare ? height : SCREENSHOT_HEIGHT;
    image.width = outWidth;
    image.height = outHeight;
    image.format = PNG_FORMAT_RGB;
    pixels.resize(static_cast<size_t>(outWidth) * outHeight * 3);
    uint8_t* out = pixels.data();
    for (int y = 0; y < outHeight; y++) {
        // Nearest pixel by integer division, without blending. From 200 rows to 1200, output rows
        // 0 to 5 all take row 0; the text page's 640 columns become 1600 by turns three and two
        // pixels wide.
        const uint32_t* row = colours.data() + static_cast<size_t>(y * height / outHeight) * width;
        for (int x = 0; x < outWidth; x++) {
            uint32_t colour = row[x * width / outWidth];
            *out++ = static_cast<uint8_t>(colour >> 16);
            *out++ = static_cast<uint8_t>(colour >> 8);
            *out++ = static_cast<uint8_t>(colour);
        }
    }
}

// The path as the player would type it, the home shortened to ~.
std::string homeShortened(const std::string& path) {
    std::string home = environment("HOME");
    // The character after the home must be a slash: with /home/a as home, /home/a/x becomes ~/x,
    // but /home/ab/x stays whole.
    if (!home.empty() && home != "/" && path.compare(0, home.size(), home) == 0 &&
        path.size() > home.size() && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

std::string failed(const std::string& reason) {
    return "No screenshot:\n" + reason;
}

} // namespace

std::string screenshotDirectory() {
    std::string home = environment("HOME");
    if (home.empty())
        return "";
    return picturesDirectory(home) + "/Kaplix";
}

std::string saveScreenshot(const Frame& frame, ScreenshotSize size) {
    std::string directory = screenshotDirectory();
    if (directory.empty()) {
        std::fputs("kaplix: no screenshot: HOME is not set\n", stderr);
        return failed("HOME is not set");
    }
    if (!ensureDirectory(directory)) {
        std::string reason = std::strerror(errno);
        std::fprintf(stderr, "kaplix: no screenshot: cannot make %s: %s\n",
                     escaped(directory).c_str(), reason.c_str());
        return failed(reason);
    }
    png_image image;
    std::vector<uint8_t> pixels, colourMap;
    encode(frame, size, image, pixels, colourMap);
    png_alloc_size_t bytes = 0;
    // encode fills the colour map only for the indexed picture; an RGB image goes to libpng with
    // none.
    const void* map = colourMap.empty() ? nullptr : colourMap.data();
    // This call only measures the PNG and sets bytes; the second one fills a buffer of that size.
    // The row stride of 0 tells libpng that the rows are packed without gaps.
    if (!png_image_write_get_memory_size(image, bytes, 0, pixels.data(), 0, map)) {
        std::fprintf(stderr, "kaplix: no screenshot: %s\n", image.message);
        return failed(image.message);
    }
    std::vector<uint8_t> encoded(bytes);
    if (!png_image_write_to_memory(&image, encoded.data(), &bytes, 0, pixels.data(), 0, map)) {
        std::fprintf(stderr, "kaplix: no screenshot: %s\n", image.message);
        return failed(image.message);
    }
    std::string path;
    int fd = createNewFile(directory, path);
    if (fd < 0) {
        std::string reason = std::strerror(errno);
        std::fprintf(stderr, "kaplix: no screenshot: cannot create a file in %s: %s\n",
                     escaped(directory).c_str(), reason.c_str());
        return failed(reason);
    }
    size_t written = 0;
    // write may take only part of the data or be interrupted by a signal, so the loop goes on from
    // where the last call stopped.
    while (written < bytes) {
        ssize_t n = ::write(fd, encoded.data() + written, bytes - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // Kept before close, which can set errno itself. A failing close counts as a failed save too,
    // since some file systems report a write error only then.
    int savedErrno = errno;
    bool closed = ::close(fd) == 0;
    if (written < bytes || !closed) {
        // The reason is copied before unlink removes the partial file, as unlink may change errno
        // as well.
        std::string reason = std::strerror(written < bytes ? savedErrno : errno);
        ::unlink(path.c_str());
        std::fprintf(stderr, "kaplix: no screenshot: cannot write %s: %s\n", escaped(path).c_str(),
                     reason.c_str());
        return failed(reason);
    }
    std::fprintf(stderr, "kaplix: screenshot saved in %s\n", escaped(path).c_str());
    size_t slash = path.rfind('/');
    return "Saved in " + homeShortened(directory) + "\n" + path.substr(slash + 1);
}
