// How the window shows a frame: the 320 x 200 screen (or the 640 x 400 text
// page) is mapped through its palette and enlarged in one pass on the CPU,
// straight into window-sized pixels, at 4:3 with black bars. Each picture
// pixel covers a whole multiple of window pixels where it can; only the
// window pixels on a seam between two picture pixels are a blend of both.
//
// Every frame the window shows goes through Presenter::present, so a filter
// on what the player sees belongs there. window_backend.cpp owns one.
#pragma once

#include "backends/presentation/flash_limiter.h"
#include "backends/window/window_backend.h"
#include "machine/backend.h"
#include "machine/text_screen.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The display as the monitor scans it at one refresh.
struct Frame {
    bool text = true;
    uint8_t screen[FRAME_BUFFER_SIZE] = {};
    uint8_t palette[PALETTE_BYTES] = {};
    char page[TEXT_ROWS][TEXT_COLUMNS] = {};
    bool anyKeyPrompt = false;             // drawn over the picture, see promptForAnyKey
    Awaiting awaiting = Awaiting::Nothing; // for the hint over the picture
};

// The DAC keeps six bits; the top two are repeated below so that 63 is full.
uint32_t hostColour(const uint8_t* rgb);

// The frame at its own resolution (320 x 200, or 640 x 400 for the text
// page) as ARGB, row-major; width and height say which.
void frameColours(const Frame& frame, std::vector<uint32_t>& pixels, int& width, int& height);

// The same as palette indices (the screen itself, or the text page drawn
// into page) and the palette's ARGB colours.
const uint8_t* frameIndices(const Frame& frame, std::vector<uint8_t>& page,
                            uint32_t (&colours)[FlashLimiter::PALETTE_SIZE], int& width,
                            int& height);

// Where the picture goes in a window of the given size.
SDL_Rect pictureRect(int width, int height, PictureScale scale);

// Called by the window backend for a click at x, y in the window's points
// (its size as SDL_GetWindowSize gives it): the pixel of the 320 x 200 screen
// under it, the picture placed in the window's pixels (drawn, more of them
// than points on a HiDPI screen) as the presenter places it; nothing beside
// the picture.
std::optional<SDL_Point> screenPointAt(int x, int y, SDL_Point points, SDL_Point pixels,
                                       PictureScale scale);

class Presenter {
  public:
    // Chooses the cheapest way to reach the window: its own pixels through
    // the window system when the OpenGL driver draws on the CPU anyway (in
    // images shared with a local X server where it can), else one streaming
    // texture copied 1:1. Null, with the reason in error,
    // when neither can be had.
    static std::unique_ptr<Presenter> create(SDL_Window* window, std::string& error);
    virtual ~Presenter() = default;

    // Shows the frame of the machine's given refresh, through the flash
    // limiter; dimmed and marked "Paused" while the machine is held.
    void present(const Frame& frame, bool paused, int64_t refresh);
    // The window backend sets how strictly flashes are limited, once.
    void limitFlashes(FlashSetting setting) { limiter_ = FlashLimiter(setting); }
    // The window backend sets how the picture fills the window, once.
    void scaleBy(PictureScale scale) { scale_ = scale; }
    // Whether the title's hint is still shown (backends/window/window_hints.h);
    // the window backend says so before it presents.
    void offerTitleHint(bool newcomer) { newcomer_ = newcomer; }
    // Called when a replay starts: its viewer presses none of the game's keys.
    void leaveOutHints() { hints_ = false; }
    // The key help over the dimmed picture in place of "Paused"; the window
    // backend holds the machine while it is up.
    void showKeyHelp(bool shown) { keyHelp_ = shown; }
    bool keyHelpShown() const { return keyHelp_; }
    // The hint over the picture as last presented, empty for none: for the tests.
    const std::string& hintShown() const { return hintShown_; }
    PictureScale scale() const { return scale_; }
    // The window's size in pixels as last drawn; 0 x 0 before the first.
    SDL_Point drawnSize() const { return {lastWidth_, lastHeight_}; }
    // The limiter still shows an older picture than the frame.
    bool holding() const { return limiter_.holding(); }
    // A short message (lines split by '\n') over the bottom of the picture
    // from the given refresh for about two seconds of the machine's
    // refreshes: the window backend's answer to F12. Never part of a frame.
    void showNotice(const std::string& notice, int64_t refresh);
    // The notice's time is up at this refresh: the frame must be presented
    // again to take it away.
    bool noticeEnds(int64_t refresh) const { return !notice_.empty() && refresh >= noticeUntil_; }
    // A line over the top of the picture until it is changed again (empty:
    // none), never part of a frame: a replay's speed.
    void caption(const std::string& line) { caption_ = line; }
    // The last frame again, for a resized or uncovered window.
    void repeat();
    // The window's pixels as last presented (ARGB), for the tests.
    virtual bool readPixels(std::vector<uint32_t>& pixels, int& width, int& height) = 0;
    // "surface", "shared image" or "texture": which path was chosen, for the
    // benchmark's report.
    virtual const char* path() const = 0;

  protected:
    // Window-sized pixels to compose into, then shown; false when the window
    // cannot be drawn on just now (it is reported once by the caller).
    virtual bool begin(uint32_t*& pixels, int& pitch, int& width, int& height) = 0;
    virtual void finish(const SDL_Rect& changed) = 0;

  private:
    void compose(uint32_t* pixels, int pitch, int width, int height);
    const uint32_t* sourcePicture();

    bool paused_ = false;
    bool prompt_ = false;
    bool newcomer_ = false;
    bool hints_ = true;
    bool keyHelp_ = false;
    Awaiting awaiting_ = Awaiting::Nothing;
    bool text_ = false;
    std::string hintShown_;
    std::string notice_;
    std::string caption_;
    int64_t noticeUntil_ = 0;
    PictureScale scale_ = PictureScale::Sharp;
    FlashLimiter limiter_;
    // The frame's colours at its own resolution, as the limiter let them
    // through, and the same dimmed or labelled when something is drawn over it.
    std::vector<uint8_t> page_;
    bool inOneFrame_ = false;     // the limiter's picture is its indices through one palette
    std::vector<uint32_t> shown_; // else its colours
    std::vector<uint32_t> source_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    // What the bars and the picture were last drawn for: a change of size
    // or a canvas not among these (the window's one surface, or the two
    // images taken in turn) means the bars must be cleared again.
    static constexpr int KEPT_CANVASES = 2;
    const void* drawnOn_[KEPT_CANVASES] = {};
    int nextCanvas_ = 0;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    int lastSourceWidth_ = 0;
    struct Tap {
        int a, b;   // the two picture pixels a window pixel takes from
        uint32_t w; // the weight of b, 0 to 256
    };
    std::vector<Tap> across_, down_;
    // The taps across as runs: length window pixels that all take from a
    // alone (w 0), or one seam pixel that blends a and b.
    struct Run {
        int a, b;
        uint32_t w;
        int length;
    };
    std::vector<Run> runs_;
    bool acrossBlends_ = false; // some window pixel across is a seam
    int wholeMultiple_ = 0;     // each picture pixel this many across, no seams; or 0
    std::vector<uint32_t> rows_[2];
    std::vector<uint32_t> seamRow_;
    std::vector<uint32_t> mappedRows_[2];
};
