#include "backends/window/window_present.h"

#include "backends/window/window_hints.h"

#include "machine/text_font.h"
#include "machine/timing.h"
#include "machine/word_wrap.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr uint32_t LABEL_INK = 0xFFFFFFFFu;
constexpr uint32_t LABEL_SHADOW = 0xFF000000u;
constexpr char PAUSED_LABEL[] = "Paused";
constexpr char ANY_KEY_LABEL[] = "Press any key to quit";
// The prompt sits low, clear of the message at the top of the text screen.
constexpr int ANY_KEY_LABEL_FROM_TOP = 3; // quarters of the height
// The hint's band reaches this far beyond its lines, in picture pixels.
constexpr int HINT_MARGIN = 2;
// For drawLines: the block centred down as well as across.
constexpr int IN_THE_MIDDLE = -1;
// Long enough to read a file name, short enough not to be in the way.
constexpr int64_t NOTICE_REFRESHES = 2 * DOT_CLOCK_HZ / DOTS_PER_REFRESH;

// The held picture keeps three eighths of its light: still readable, but
// plainly not running.
uint32_t dimmed(uint32_t colour) {
    return OPAQUE | (((colour >> 2) & 0x3F3F3F) + ((colour >> 3) & 0x1F1F1F));
}

uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
    uint32_t v = 256 - w;
    uint32_t redBlue = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
    uint32_t green = (((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
    return OPAQUE | redBlue | green;
}

// The same blend of two rows of opaque colours, a byte at a time: no channel
// sum can pass 255 x 256, so sixteen bits hold it, and the compiler can do
// many bytes at once.
void blendRow(const uint32_t* above, const uint32_t* below, uint32_t w, int count, uint32_t* out) {
    const uint8_t* a = reinterpret_cast<const uint8_t*>(above);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(below);
    uint8_t* o = reinterpret_cast<uint8_t*>(out);
    uint16_t wb = static_cast<uint16_t>(w), wa = static_cast<uint16_t>(256 - w);
    for (int i = 0; i < count * 4; i++)
        o[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * wa + b[i] * wb) >> 8);
}

// One glyph dot covers scale x scale pixels of a frame this wide.
int labelScale(int width) {
    return std::max(1, width / SCREEN_WIDTH);
}

// Room for a line's shadow between it and the next.
int lineHeight(int scale) {
    return (TEXT_GLYPH_HEIGHT + 2) * scale;
}

// A line in the text screen's font from left, top, with a shadow below and
// to the right. What does not fit across is left out.
void drawText(uint32_t* pixels, int width, int scale, const char* label, size_t length, int left,
              int top) {
    int fits = (width - left - scale) / (TEXT_GLYPH_WIDTH * scale);
    int shown = std::min(static_cast<int>(length), fits);
    for (int shadow = 1; shadow >= 0; shadow--) {
        uint32_t colour = shadow ? LABEL_SHADOW : LABEL_INK;
        int offset = shadow * scale;
        for (int c = 0; c < shown; c++) {
            const uint8_t* glyph = textGlyph(static_cast<unsigned char>(label[c]));
            for (int y = 0; y < TEXT_GLYPH_HEIGHT * scale; y++)
                for (int x = 0; x < TEXT_GLYPH_WIDTH * scale; x++)
                    if (glyph[y / scale] & (0x80 >> (x / scale)))
                        pixels[(top + y + offset) * width + left + offset +
                               c * TEXT_GLYPH_WIDTH * scale + x] = colour;
        }
    }
}

// The letters a label has room for across a frame this wide, with its shadow.
size_t labelColumns(int width) {
    int scale = labelScale(width);
    return static_cast<size_t>(std::max(1, (width - scale) / (TEXT_GLYPH_WIDTH * scale)));
}

// A label centred across with its middle at centreY.
void drawLabel(uint32_t* pixels, int width, const char* label, int centreY) {
    int scale = labelScale(width);
    int length =
        std::min(static_cast<int>(std::strlen(label)), static_cast<int>(labelColumns(width)));
    drawText(pixels, width, scale, label, length, (width - length * TEXT_GLYPH_WIDTH * scale) / 2,
             centreY - TEXT_GLYPH_HEIGHT * scale / 2);
}

int lineCount(const std::string& lines) {
    return 1 + static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
}

// Lines split by '\n' as a block, its longest line centred across, from top
// or (top < 0) in the middle, at the largest scale up to the label's at
// which they all fit; those below the bottom are left out.
void drawLines(uint32_t* pixels, int width, int height, const std::string& lines, int top) {
    int scale = labelScale(width);
    while (scale > 1 && lineCount(lines) * lineHeight(scale) > height)
        scale--;
    size_t longest = 0;
    for (size_t from = 0; from <= lines.size();) {
        size_t end = std::min(lines.find('\n', from), lines.size());
        longest = std::max(longest, end - from);
        from = end + 1;
    }
    int blockWidth = static_cast<int>(longest) * TEXT_GLYPH_WIDTH * scale;
    int left = std::max(0, (width - blockWidth) / 2);
    if (top < 0)
        top = std::max(0, (height - lineCount(lines) * lineHeight(scale)) / 2);
    for (size_t from = 0; from <= lines.size() && top + lineHeight(scale) <= height;) {
        size_t end = std::min(lines.find('\n', from), lines.size());
        drawText(pixels, width, scale, lines.c_str() + from, end - from, left, top);
        top += lineHeight(scale);
        from = end + 1;
    }
}

// The picture at 4:3 is 240 lines for each 320 dots across.
constexpr int INTEGER_ROWS_STEP = SCREEN_WIDTH * 3 / 4;

// Each window pixel of one axis takes the one picture pixel under its centre.
template <typename Tap>
void computeNearestTaps(std::vector<Tap>& taps, int destination, int source) {
    taps.resize(destination);
    for (int d = 0; d < destination; d++) {
        int64_t a = (2 * static_cast<int64_t>(d) + 1) * source / (2 * destination);
        taps[d] = {static_cast<int>(a), static_cast<int>(a), 0};
    }
}

// The picture pixels each window pixel of one axis takes from, as a texture
// enlarged by the whole multiple and then scaled linearly would give them.
template <typename Tap>
void computeTaps(std::vector<Tap>& taps, int destination, int source, int multiple) {
    taps.resize(destination);
    int64_t enlarged = static_cast<int64_t>(source) * multiple;
    for (int d = 0; d < destination; d++) {
        // The window pixel's centre in enlarged pixels, less a half: twice
        // over, to stay in integers.
        int64_t u = (2 * d + 1) * enlarged - destination;
        int64_t first = u < 0 ? 0 : u / (2 * destination);
        int64_t fraction = u < 0 ? 0 : u % (2 * destination);
        int64_t second = std::min(first + 1, enlarged - 1);
        Tap& tap = taps[d];
        tap.a = static_cast<int>(first / multiple);
        tap.b = static_cast<int>(second / multiple);
        tap.w = tap.a == tap.b
                    ? 0
                    : static_cast<uint32_t>((fraction * 256 + destination) / (2 * destination));
        if (tap.w == 256) {
            tap.a = tap.b;
            tap.w = 0;
        }
        if (tap.w == 0)
            tap.b = tap.a;
    }
}

} // namespace

uint32_t hostColour(const uint8_t* rgb) {
    uint32_t colour = OPAQUE;
    for (int i = 0; i < 3; i++) {
        uint32_t v = rgb[i] & DAC_MAX;
        colour |= ((v << 2) | (v >> 4)) << (16 - 8 * i);
    }
    return colour;
}

void frameColours(const Frame& frame, std::vector<uint32_t>& pixels, int& width, int& height) {
    if (frame.text) {
        width = TEXT_SCREEN_WIDTH;
        height = TEXT_SCREEN_HEIGHT;
        pixels.resize(static_cast<size_t>(width) * height);
        renderTextPage(frame.page, hostColour(&frame.palette[3 * TEXT_PAPER]),
                       hostColour(&frame.palette[3 * TEXT_INK]), pixels.data());
        return;
    }
    width = SCREEN_WIDTH;
    height = SCREEN_HEIGHT;
    pixels.resize(FRAME_BUFFER_SIZE);
    uint32_t colours[256];
    for (int i = 0; i < 256; i++)
        colours[i] = hostColour(&frame.palette[3 * i]);
    for (int i = 0; i < FRAME_BUFFER_SIZE; i++)
        pixels[i] = colours[frame.screen[i]];
}

const uint8_t* frameIndices(const Frame& frame, std::vector<uint8_t>& page,
                            uint32_t (&colours)[FlashLimiter::PALETTE_SIZE], int& width,
                            int& height) {
    for (int i = 0; i < FlashLimiter::PALETTE_SIZE; i++)
        colours[i] = hostColour(&frame.palette[3 * i]);
    if (!frame.text) {
        width = SCREEN_WIDTH;
        height = SCREEN_HEIGHT;
        return frame.screen;
    }
    width = TEXT_SCREEN_WIDTH;
    height = TEXT_SCREEN_HEIGHT;
    page.resize(static_cast<size_t>(width) * height);
    renderTextPage(frame.page, static_cast<uint8_t>(TEXT_PAPER), static_cast<uint8_t>(TEXT_INK),
                   page.data());
    return page.data();
}

SDL_Rect pictureRect(int width, int height, PictureScale scale) {
    SDL_Rect rect;
    int multiple = std::min(width / SCREEN_WIDTH, height / INTEGER_ROWS_STEP);
    if (scale == PictureScale::Integer && multiple >= 1) {
        rect.w = SCREEN_WIDTH * multiple;
        rect.h = INTEGER_ROWS_STEP * multiple;
    } else if (width * 3 >= height * 4) {
        rect.h = height;
        rect.w = (height * 4 + 1) / 3;
    } else {
        rect.w = width;
        rect.h = (width * 3 + 2) / 4;
    }
    rect.x = (width - rect.w) / 2;
    rect.y = (height - rect.h) / 2;
    return rect;
}

std::optional<SDL_Point> screenPointAt(int x, int y, SDL_Point points, SDL_Point pixels,
                                       PictureScale scale) {
    if (points.x <= 0 || points.y <= 0)
        return std::nullopt;
    // The pixel under the point's middle.
    int64_t pixelX = (2 * static_cast<int64_t>(x) + 1) * pixels.x / (2 * points.x);
    int64_t pixelY = (2 * static_cast<int64_t>(y) + 1) * pixels.y / (2 * points.y);
    SDL_Rect picture = pictureRect(pixels.x, pixels.y, scale);
    if (picture.w <= 0 || picture.h <= 0 || pixelX < picture.x || pixelY < picture.y ||
        pixelX >= picture.x + picture.w || pixelY >= picture.y + picture.h)
        return std::nullopt;
    return SDL_Point{static_cast<int>((pixelX - picture.x) * SCREEN_WIDTH / picture.w),
                     static_cast<int>((pixelY - picture.y) * SCREEN_HEIGHT / picture.h)};
}

void Presenter::showNotice(const std::string& notice, int64_t refresh) {
    notice_ = notice;
    noticeUntil_ = refresh + NOTICE_REFRESHES;
}

void Presenter::present(const Frame& frame, bool paused, int64_t refresh) {
    if (noticeEnds(refresh))
        notice_.clear();
    paused_ = paused;
    prompt_ = frame.anyKeyPrompt;
    awaiting_ = frame.awaiting;
    text_ = frame.text;
    uint32_t colours[FlashLimiter::PALETTE_SIZE];
    const uint8_t* indices = frameIndices(frame, page_, colours, sourceWidth_, sourceHeight_);
    inOneFrame_ = limiter_.judgeFrame(indices, colours, sourceWidth_, sourceHeight_, refresh);
    if (!inOneFrame_) {
        shown_.resize(static_cast<size_t>(sourceWidth_) * sourceHeight_);
        limiter_.render(shown_.data());
    }
    repeat();
}

void Presenter::repeat() {
    uint32_t* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    if (!begin(pixels, pitch, width, height))
        return;
    if (width != lastWidth_ || height != lastHeight_)
        std::fill_n(drawnOn_, KEPT_CANVASES, nullptr);
    bool cleared =
        std::find(drawnOn_, drawnOn_ + KEPT_CANVASES, pixels) == drawnOn_ + KEPT_CANVASES;
    if (cleared) {
        for (int y = 0; y < height; y++)
            std::fill_n(pixels + y * (pitch / 4), width, OPAQUE);
        drawnOn_[nextCanvas_] = pixels;
        nextCanvas_ = (nextCanvas_ + 1) % KEPT_CANVASES;
    }
    lastWidth_ = width;
    lastHeight_ = height;
    compose(pixels, pitch, width, height);
    finish(cleared ? SDL_Rect{0, 0, width, height} : pictureRect(width, height, scale_));
}

// The taps across as runs of window pixels that take the same.
template <typename Tap, typename Run>
void computeRuns(const std::vector<Tap>& taps, std::vector<Run>& runs, bool& blends) {
    runs.clear();
    blends = false;
    for (const Tap& tap : taps) {
        blends = blends || tap.w != 0;
        if (!runs.empty() && tap.w == 0 && runs.back().w == 0 && runs.back().a == tap.a)
            runs.back().length++;
        else
            runs.push_back({tap.a, tap.b, tap.w, 1});
    }
}

// Four pixels at once, in one vector register: the compiler does not see on
// its own that each picture pixel's copies across are a shuffle of four.
using Quad = uint32_t __attribute__((vector_size(4 * sizeof(uint32_t))));
constexpr int QUAD = 4;

// Window pixels Part * 4 to Part * 4 + 3 of four picture pixels enlarged.
template <int Multiple, int Part, int... Lane>
Quad spreadPart(Quad pixels, std::integer_sequence<int, Lane...>) {
    return __builtin_shufflevector(pixels, pixels, (QUAD * Part + Lane) / Multiple...);
}

template <int Multiple, int... Part>
void spreadQuad(Quad pixels, uint32_t* out, std::integer_sequence<int, Part...>) {
    Quad parts[] = {spreadPart<Multiple, Part>(pixels, std::make_integer_sequence<int, QUAD>{})...};
    std::memcpy(out, parts, sizeof parts);
}

// Each picture pixel of a row as Multiple window pixels.
template <int Multiple> void enlargeWhole(const uint32_t* in, int count, uint32_t* out) {
    int x = 0;
    for (; x + QUAD <= count; x += QUAD, out += QUAD * Multiple) {
        Quad pixels;
        std::memcpy(&pixels, in + x, sizeof pixels);
        spreadQuad<Multiple>(pixels, out, std::make_integer_sequence<int, Multiple>{});
    }
    for (; x < count; x++, out += Multiple)
        for (int i = 0; i < Multiple; i++)
            out[i] = in[x];
}

// The whole multiples across that the usual window sizes give, up to a
// 2560-pixel-wide picture; wider ones take the runs one by one.
constexpr int MOST_WHOLE_MULTIPLE = 8;

// The whole multiple across when every picture pixel covers that many
// window pixels and no seam blends, else 0.
template <typename Run> int wholeMultiple(const std::vector<Run>& runs) {
    int multiple = runs.empty() ? 0 : runs[0].length;
    for (size_t i = 0; i < runs.size(); i++)
        if (runs[i].w != 0 || runs[i].length != multiple || runs[i].a != static_cast<int>(i))
            return 0;
    return multiple <= MOST_WHOLE_MULTIPLE ? multiple : 0;
}

// One picture row across the window: whole runs of one colour, and a blend
// at each seam.
template <typename Run>
void enlargeRow(const std::vector<Run>& runs, int multiple, const uint32_t* in, uint32_t* out) {
    int count = static_cast<int>(runs.size());
    switch (multiple) {
    case 1:
        return enlargeWhole<1>(in, count, out);
    case 2:
        return enlargeWhole<2>(in, count, out);
    case 3:
        return enlargeWhole<3>(in, count, out);
    case 4:
        return enlargeWhole<4>(in, count, out);
    case 5:
        return enlargeWhole<5>(in, count, out);
    case 6:
        return enlargeWhole<6>(in, count, out);
    case 7:
        return enlargeWhole<7>(in, count, out);
    case 8:
        return enlargeWhole<8>(in, count, out);
    }
    for (const Run& run : runs) {
        if (run.w) {
            *out++ = blend(in[run.a], in[run.b], run.w);
            continue;
        }
        uint32_t colour = in[run.a];
        for (int i = 0; i < run.length; i++)
            out[i] = colour;
        out += run.length;
    }
}

// Whatever is drawn over the frame is drawn on a copy: the limiter's
// picture is the one shown again at the next repeat. Null when nothing is,
// and the limiter's picture is one frame's indices and palette: compose
// maps it row by row as it enlarges it.
const uint32_t* Presenter::sourcePicture() {
    hintShown_ = !hints_ || paused_ || text_ || prompt_ ? "" : overlayHint(awaiting_, newcomer_);
    if (!paused_ && !prompt_ && notice_.empty() && hintShown_.empty() && caption_.empty())
        return inOneFrame_ ? nullptr : shown_.data();
    source_.resize(static_cast<size_t>(sourceWidth_) * sourceHeight_);
    if (inOneFrame_)
        limiter_.render(source_.data());
    else
        source_ = shown_;
    if (paused_) {
        for (uint32_t& colour : source_)
            colour = dimmed(colour);
        if (keyHelp_)
            drawLines(source_.data(), sourceWidth_, sourceHeight_, keyHelp(), IN_THE_MIDDLE);
        else
            drawLabel(source_.data(), sourceWidth_, PAUSED_LABEL, sourceHeight_ / 2);
    } else if (prompt_)
        drawLabel(source_.data(), sourceWidth_, ANY_KEY_LABEL,
                  sourceHeight_ * ANY_KEY_LABEL_FROM_TOP / 4);
    if (!hintShown_.empty()) {
        // On a dimmed band, so that it reads over any picture.
        int band =
            std::min(sourceHeight_, lineCount(hintShown_) * lineHeight(labelScale(sourceWidth_)) +
                                        2 * HINT_MARGIN);
        for (int i = 0; i < band * sourceWidth_; i++)
            source_[i] = dimmed(source_[i]);
        drawLines(source_.data(), sourceWidth_, sourceHeight_, hintShown_, HINT_MARGIN);
    }
    if (!caption_.empty())
        drawLabel(source_.data(), sourceWidth_, caption_.c_str(),
                  lineHeight(labelScale(sourceWidth_)) / 2 + labelScale(sourceWidth_));
    if (!notice_.empty()) {
        // Line by line from the bottom up, each with room for its shadow,
        // a line too long for the picture broken between its words.
        int scale = labelScale(sourceWidth_);
        std::string notice = wrappedAtWords(notice_, labelColumns(sourceWidth_));
        int step = lineHeight(scale);
        int centreY = sourceHeight_ - step / 2 - scale;
        size_t end = notice.size();
        while (end != std::string::npos && centreY > step / 2) {
            size_t start = end == 0 ? std::string::npos : notice.rfind('\n', end - 1);
            size_t from = start == std::string::npos ? 0 : start + 1;
            drawLabel(source_.data(), sourceWidth_, notice.substr(from, end - from).c_str(),
                      centreY);
            centreY -= step;
            end = start;
        }
    }
    return source_.data();
}

// One pass over the window's picture rectangle: each window row is either a
// copy of the row above (the same picture row, enlarged) or made afresh.
void Presenter::compose(uint32_t* pixels, int pitch, int width, int height) {
    const uint32_t* source = sourcePicture();
    SDL_Rect rect = pictureRect(width, height, scale_);
    if (rect.w <= 0 || rect.h <= 0)
        return;
    if (static_cast<int>(across_.size()) != rect.w || static_cast<int>(down_.size()) != rect.h ||
        lastSourceWidth_ != sourceWidth_) {
        if (scale_ == PictureScale::Integer) {
            computeNearestTaps(across_, rect.w, sourceWidth_);
            computeNearestTaps(down_, rect.h, sourceHeight_);
        } else {
            int multiple = std::max({1, (rect.w + sourceWidth_ - 1) / sourceWidth_,
                                     (rect.h + sourceHeight_ - 1) / sourceHeight_});
            computeTaps(across_, rect.w, sourceWidth_, multiple);
            computeTaps(down_, rect.h, sourceHeight_, multiple);
        }
        computeRuns(across_, runs_, acrossBlends_);
        wholeMultiple_ = wholeMultiple(runs_);
        lastSourceWidth_ = sourceWidth_;
        rows_[0].resize(rect.w);
        rows_[1].resize(rect.w);
        seamRow_.resize(sourceWidth_);
        mappedRows_[0].resize(sourceWidth_);
        mappedRows_[1].resize(sourceWidth_);
    }
    // A picture row's colours: the composed picture's own, or the limiter's
    // indices mapped into one of two rows, for a seam needs the picture rows
    // on either side of it, and they arrive in order.
    const uint8_t* indices = source ? nullptr : limiter_.shownIndices();
    const uint32_t* palette = source ? nullptr : limiter_.shownPalette();
    // Rows of both kinds are kept in two buffers, a new row taking the
    // earlier one's place, and made by fill only when not kept already.
    auto keptRow = [](int(&kept)[2], std::vector<uint32_t>(&buffers)[2], int row,
                      auto fill) -> const uint32_t* {
        for (int i = 0; i < 2; i++)
            if (kept[i] == row)
                return buffers[i].data();
        int victim = kept[0] < kept[1] ? 0 : 1;
        kept[victim] = row;
        fill(buffers[victim].data());
        return buffers[victim].data();
    };
    int mapped[2] = {-1, -1};
    // Held apart: the rows written might, for all the compiler knows, be it.
    const int pictureWidth = sourceWidth_;
    auto pictureRow = [&](int row) -> const uint32_t* {
        if (source)
            return source + static_cast<size_t>(row) * sourceWidth_;
        return keptRow(mapped, mappedRows_, row, [&](uint32_t* out) {
            const uint8_t* in = indices + static_cast<size_t>(row) * pictureWidth;
            for (int x = 0; x < pictureWidth; x++)
                out[x] = palette[in[x]];
        });
    };
    // Each picture row enlarged across once.
    int enlargedRows[2] = {-1, -1};
    auto enlarged = [&](int row) -> const uint32_t* {
        return keptRow(enlargedRows, rows_, row, [&](uint32_t* out) {
            enlargeRow(runs_, wholeMultiple_, pictureRow(row), out);
        });
    };
    int stride = pitch / 4;
    uint32_t* previous = nullptr;
    for (int y = 0; y < rect.h; y++) {
        uint32_t* out = pixels + static_cast<size_t>(rect.y + y) * stride + rect.x;
        const Tap& tap = down_[y];
        if (tap.w == 0) {
            // The same picture row as the window row above: a copy of it.
            if (previous && y > 0 && down_[y - 1].w == 0 && down_[y - 1].a == tap.a)
                std::memcpy(out, previous, rect.w * 4);
            else
                enlargeRow(runs_, wholeMultiple_, pictureRow(tap.a), out);
            previous = out;
            continue;
        }
        previous = nullptr;
        if (!acrossBlends_) {
            // Without seams across, blending the two picture rows and then
            // enlarging gives the same pixels for a fraction of the work.
            const uint32_t* above = pictureRow(tap.a);
            blendRow(above, pictureRow(tap.b), tap.w, sourceWidth_, seamRow_.data());
            enlargeRow(runs_, wholeMultiple_, seamRow_.data(), out);
            continue;
        }
        const uint32_t* wideAbove = enlarged(tap.a);
        const uint32_t* wideBelow = enlarged(tap.b);
        blendRow(wideAbove, wideBelow, tap.w, rect.w, out);
    }
}
