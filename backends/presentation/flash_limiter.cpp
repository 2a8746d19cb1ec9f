#include "backends/presentation/flash_limiter.h"

#include "machine/timing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// The judgement looks at a grid of 160 x 200 points of the frame: every row of
// the 320 x 200 screen, so that no band of the well slips between them, and
// no more of the text screen than its lines need.
constexpr int SAMPLES_ACROSS = 160;
constexpr int SAMPLES_DOWN = 200;
// In refreshes: long before any frame, and still a time in nanoseconds.
constexpr int64_t LONG_AGO = -(int64_t{1} << 30);

// Relative luminance and the red measure of the guidelines, from sRGB.
constexpr double LUMINANCE_SWING = 0.1;
constexpr double DARKER_BELOW = 0.8;
constexpr double SATURATED_RED = 0.8;
constexpr double RED_SWING = 20.0 / 320.0;

const std::array<double, 256>& linear() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values;
        for (int i = 0; i < 256; i++) {
            double v = i / 255.0;
            values[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table;
}

struct Light {
    double luminance, red;
    bool saturatedRed;
};

Light lightOf(uint32_t colour) {
    const std::array<double, 256>& lin = linear();
    double r = lin[(colour >> 16) & 255], g = lin[(colour >> 8) & 255], b = lin[colour & 255];
    double sum = r + g + b;
    return {0.2126 * r + 0.7152 * g + 0.0722 * b, std::max(0.0, r - g - b),
            sum > 0 && r / sum >= SATURATED_RED};
}

// memcmp's equality, many bytes at a time: the frames are compared whole at
// every refresh, and WebAssembly's memcmp goes four at a time at best. The
// bytes of a chunk are told apart only at its end, so that the compiler can
// compare many at once.
constexpr size_t COMPARED_CHUNK = 256;

bool sameBytes(const uint8_t* a, const uint8_t* b, size_t size) {
    size_t i = 0;
    for (; i + COMPARED_CHUNK <= size; i += COMPARED_CHUNK) {
        uint64_t differ = 0;
        for (size_t j = i; j < i + COMPARED_CHUNK; j += sizeof(uint64_t)) {
            uint64_t x, y;
            std::memcpy(&x, a + j, sizeof x);
            std::memcpy(&y, b + j, sizeof y);
            differ |= x ^ y;
        }
        if (differ)
            return false;
    }
    return std::memcmp(a + i, b + i, size - i) == 0;
}

} // namespace

bool isFlashSwing(uint32_t from, uint32_t to) {
    Light a = lightOf(from), b = lightOf(to);
    if (std::abs(a.luminance - b.luminance) >= LUMINANCE_SWING &&
        std::min(a.luminance, b.luminance) < DARKER_BELOW)
        return true;
    return (a.saturatedRed || b.saturatedRed) && std::abs(a.red - b.red) > RED_SWING;
}

void FlashLimiter::start(const uint8_t* indices, int width, int height) {
    width_ = width;
    height_ = height;
    size_t size = static_cast<size_t>(width) * height;
    shown_.assign(indices, indices + size);
    given_.assign(indices, indices + size);
    before_.assign(indices, indices + size);
    givenColours_ = newest_;
    Block fresh;
    std::fill(std::begin(fresh.returns), std::end(fresh.returns), LONG_AGO);
    fresh.lastSwing = LONG_AGO;
    fresh.lastWasFlash = false;
    fresh.lastWasCatchUp = false;
    fresh.released = false;
    fresh.frameSwing = LONG_AGO;
    fresh.stillFrames = SETTLE_REFRESHES;
    fresh.held = false;
    fresh.shown = newest_;
    fresh.before = newest_;
    fresh.showsGiven = true;
    blocks_.assign(COLUMNS * ROWS, fresh);
    shownVersion_++;
}

FlashLimiter::Bounds FlashLimiter::boundsOf(int block) const {
    int column = block % COLUMNS, row = block / COLUMNS;
    return {column * width_ / COLUMNS, row * height_ / ROWS, (column + 1) * width_ / COLUMNS,
            (row + 1) * height_ / ROWS};
}

inline bool FlashLimiter::swings(uint32_t from, uint32_t to) {
    if (from == to)
        return false;
    uint64_t pair = (static_cast<uint64_t>(from) << 32) | to;
    Judged& entry = judged_[(pair * 0x9E3779B97F4A7C15ull) >> 52];
    if (entry.pair != pair) {
        entry.pair = pair;
        entry.swing = isFlashSwing(from, to);
    }
    return entry.swing;
}

// A pixel that keeps its index swings as its colour does from the older
// palette to the newest: judged for every index at once, the first time a
// block asks.
const uint8_t* FlashLimiter::sameIndexSwings(const Palette& from) {
    if (from.judgedFor != generation_) {
        from.anySwings = false;
        for (int i = 0; i < PALETTE_SIZE; i++) {
            from.sameIndex[i] = swings(from.colours[i], newest_->colours[i]);
            from.anySwings |= from.sameIndex[i] != 0;
        }
        from.judgedFor = generation_;
    }
    return from.sameIndex;
}

bool FlashLimiter::blockSwings(int block, const uint8_t* from, const Palette& fromColours,
                               const uint8_t* to) {
    Bounds bounds = boundsOf(block);
    int stepX = std::max(1, width_ / SAMPLES_ACROSS), stepY = std::max(1, height_ / SAMPLES_DOWN);
    // The same colours: a kept index never swings.
    static constexpr uint8_t NEVER[PALETTE_SIZE] = {};
    const uint8_t* kept = &fromColours == newest_.get() ? NEVER : sameIndexSwings(fromColours);
    const uint32_t* toColours = newest_->colours;
    const uint32_t* fromColourOf = fromColours.colours;
    size_t width = width_;
    int samples = 0, swinging = 0;
    for (int y = bounds.y0 + stepY / 2; y < bounds.y1; y += stepY)
        for (int x = bounds.x0 + stepX / 2; x < bounds.x1; x += stepX) {
            size_t at = y * width + x;
            uint8_t a = from[at], b = to[at];
            samples++;
            swinging += a == b ? kept[a] : swings(fromColourOf[a], toColours[b]);
        }
    return samples > 0 && swinging * 10 >= samples;
}

void FlashLimiter::countSamples() {
    counted_.resize(COLUMNS * ROWS);
    samplesOf_.assign(COLUMNS * ROWS, 0);
    int stepX = std::max(1, width_ / SAMPLES_ACROSS), stepY = std::max(1, height_ / SAMPLES_DOWN);
    int counts[PALETTE_SIZE] = {};
    std::vector<uint8_t> seen;
    for (int b = 0; b < COLUMNS * ROWS; b++) {
        Bounds bounds = boundsOf(b);
        std::vector<Counted>& list = counted_[b];
        list.clear();
        seen.clear();
        for (int y = bounds.y0 + stepY / 2; y < bounds.y1; y += stepY)
            for (int x = bounds.x0 + stepX / 2; x < bounds.x1; x += stepX) {
                uint8_t index = given_[static_cast<size_t>(y) * width_ + x];
                if (counts[index]++ == 0)
                    seen.push_back(index);
                samplesOf_[b]++;
            }
        // A block holds few samples; one index may take them all.
        for (uint8_t index : seen) {
            for (int left = counts[index]; left > 0; left -= UINT8_MAX)
                list.push_back({index, static_cast<uint8_t>(std::min(left, UINT8_MAX))});
            counts[index] = 0;
        }
    }
    countedValid_ = true;
}

bool FlashLimiter::keptIndicesSwing(int block) {
    if (givenColours_ == newest_)
        return false;
    // A palette turning gently (the title's) swings no index at all.
    const uint8_t* kept = sameIndexSwings(*givenColours_);
    if (!givenColours_->anySwings)
        return false;
    if (!countedValid_)
        countSamples();
    int swinging = 0;
    for (const Counted& entry : counted_[block])
        swinging += kept[entry.index] * entry.samples;
    return samplesOf_[block] > 0 && swinging * 10 >= samplesOf_[block];
}

void FlashLimiter::copyBlock(int block, const uint8_t* from, uint8_t* to) const {
    Bounds bounds = boundsOf(block);
    for (int y = bounds.y0; y < bounds.y1; y++) {
        size_t at = static_cast<size_t>(y) * width_ + bounds.x0;
        std::memcpy(to + at, from + at, bounds.x1 - bounds.x0);
    }
}

bool FlashLimiter::mayRelease(const Block& block, int64_t refresh) const {
    if (refresh - block.frameSwing >= SETTLE_REFRESHES && block.stillFrames >= SETTLE_REFRESHES)
        return true;
    return setting_ == FlashSetting::General && refresh - block.lastSwing >= PACE_REFRESHES;
}

void FlashLimiter::filter(const uint8_t* indices, const uint32_t* palette, int width, int height,
                          int64_t refresh, uint32_t* shown) {
    judgeFrame(indices, palette, width, height, refresh);
    render(shown);
}

bool FlashLimiter::judgeFrame(const uint8_t* indices, const uint32_t* palette, int width,
                              int height, int64_t refresh) {
    refresh = std::max(refresh, refresh_);
    refresh_ = refresh;
    if (!newest_ || std::memcmp(newest_->colours, palette, sizeof newest_->colours) != 0) {
        auto colours = std::make_shared<Palette>();
        std::memcpy(colours->colours, palette, sizeof colours->colours);
        newest_ = std::move(colours);
        generation_++;
    }
    size_t size = static_cast<size_t>(width) * height;
    if (width != width_ || height != height_) {
        start(indices, width, height);
        countedValid_ = false;
    } else {
        bool sameIndices = sameBytes(indices, given_.data(), size);
        judge(indices, sameIndices, refresh);
        if (!sameIndices) {
            std::memcpy(given_.data(), indices, size);
            countedValid_ = false;
        }
    }
    givenColours_ = newest_;
    shownInOneFrame_ = std::all_of(blocks_.begin(), blocks_.end(),
                                   [&](const Block& b) { return b.shown == newest_; });
    return shownInOneFrame_;
}

void FlashLimiter::render(uint32_t* shown, uint32_t (*convert)(uint32_t)) const {
    // Each block's colours as the screen takes them, converted once for all
    // the blocks that share them (most share the newest).
    uint32_t converted[PALETTE_SIZE];
    const Palette* convertedFrom = nullptr;
    auto coloursOf = [&](const Palette& palette) -> const uint32_t* {
        if (!convert)
            return palette.colours;
        if (convertedFrom != &palette) {
            for (int i = 0; i < PALETTE_SIZE; i++)
                converted[i] = convert(palette.colours[i]);
            convertedFrom = &palette;
        }
        return converted;
    };
    const uint8_t* kept = shown_.data();
    size_t size = static_cast<size_t>(width_) * height_;
    if (shownInOneFrame_) {
        // The usual case: every block shows the newest frame.
        const uint32_t* colours = coloursOf(*newest_);
        for (size_t i = 0; i < size; i++)
            shown[i] = colours[kept[i]];
        return;
    }
    for (int b = 0; b < COLUMNS * ROWS; b++) {
        Bounds bounds = boundsOf(b);
        const uint32_t* colours = coloursOf(*blocks_[b].shown);
        for (int y = bounds.y0; y < bounds.y1; y++) {
            size_t at = static_cast<size_t>(y) * width_;
            for (int x = bounds.x0; x < bounds.x1; x++)
                shown[at + x] = colours[kept[at + x]];
        }
    }
}

void FlashLimiter::judge(const uint8_t* pixels, bool sameIndices, int64_t refresh) {
    for (int b = 0; b < COLUMNS * ROWS; b++) {
        Block& block = blocks_[b];
        bool givenSwings = sameIndices ? keptIndicesSwing(b)
                                       : blockSwings(b, given_.data(), *givenColours_, pixels);
        if (givenSwings) {
            block.frameSwing = refresh;
            block.stillFrames = 0;
        } else
            block.stillFrames++;
        if (block.held && mayRelease(block, refresh)) {
            block.held = false;
            block.released = true;
        }
        bool shownSwings =
            block.showsGiven ? givenSwings : blockSwings(b, shown_.data(), *block.shown, pixels);
        if (!shownSwings) {
            // Shown as given, and given the same again: nothing to copy.
            bool sameShown = sameIndices && block.showsGiven;
            if (!sameShown)
                copyBlock(b, pixels, shown_.data());
            if (!sameShown || block.shown != newest_)
                shownVersion_++;
            block.shown = newest_;
            block.showsGiven = true;
            continue;
        }
        // Swinging back to what it showed before its last swing, the block
        // would complete a flash.
        bool flash = !blockSwings(b, before_.data(), *block.before, pixels);
        int64_t since = refresh - block.lastSwing;
        bool quick = flash && since <= STROBE_REFRESHES;
        bool repeated = flash && block.lastWasFlash &&
                        (setting_ == FlashSetting::Reduced || since <= REPEAT_REFRESHES);
        bool flashesSpent =
            flash && refreshStart(refresh) - refreshStart(block.returns[0]) < NS_PER_SECOND;
        // A strobe holds on its first state: a quick swing back is held at
        // once, unless it follows a swing back let through as any other (a
        // strobe a busy host stretched), when it is the strobe back on its
        // first state, shown and then held there.
        bool backOnFirstState = repeated && !block.lastWasCatchUp;
        if (block.held || flashesSpent || (quick && !backOnFirstState)) {
            block.held = true;
            block.showsGiven = false;
            continue;
        }
        if (flash) {
            std::move(block.returns + 1, block.returns + FLASHES_PER_SECOND, block.returns);
            block.returns[FLASHES_PER_SECOND - 1] = refresh;
        }
        block.lastSwing = refresh;
        block.lastWasFlash = flash;
        block.lastWasCatchUp = block.released;
        block.released = false;
        copyBlock(b, shown_.data(), before_.data());
        block.before = block.shown;
        copyBlock(b, pixels, shown_.data());
        block.shown = newest_;
        block.showsGiven = true;
        block.held = repeated;
        shownVersion_++;
    }
}

bool FlashLimiter::holding() const {
    return std::any_of(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.held; });
}
