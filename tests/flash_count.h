// A count of the flashes on frames as they reach the screen, for the tests
// of what the flash limiter lets through.
#pragma once

#include "backends/presentation/flash_limiter.h"
#include "backends/window/window_present.h"
#include "machine/backend.h"
#include "machine/machine.h"
#include "machine/timing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// What the machine shows now, as the window takes it at a refresh.
inline Frame machineFrame() {
    Frame frame;
    frame.text = textMode;
    std::memcpy(frame.screen, FrameBuffer, sizeof frame.screen);
    std::memcpy(frame.palette, displayPalette, sizeof frame.palette);
    std::memcpy(frame.page, textPage, sizeof frame.page);
    return frame;
}

// The most flashes any block makes within one second, judged on the points
// the limiter looks at (every other pixel across, every row of the screen): a
// block that swings back to what it showed before its last swing completes a
// flash. A fade or a moving picture swings on without coming back.
class FlashCount {
  public:
    void show(const std::vector<uint32_t>& frame, int width, int height, int64_t refresh) {
        if (width != width_ || height != height_) {
            // The text screen after the graphics: a new picture, counted afresh.
            width_ = width;
            height_ = height;
            last_ = frame;
            before_ = frame;
            flashes_.assign(FlashLimiter::COLUMNS * FlashLimiter::ROWS, {});
            return;
        }
        if (frame == last_)
            return;
        for (int block = 0; block < FlashLimiter::COLUMNS * FlashLimiter::ROWS; block++) {
            if (!blockSwings(block, last_, frame))
                continue;
            if (!blockSwings(block, before_, frame)) {
                std::deque<int64_t>& times = flashes_[block];
                times.push_back(refreshStart(refresh));
                while (times.back() - times.front() >= NS_PER_SECOND)
                    times.pop_front();
                most_ = std::max(most_, static_cast<int>(times.size()));
            }
            forEachPixel(block, [&](size_t at) { before_[at] = last_[at]; });
        }
        last_ = frame;
    }
    int flashes() const { return most_; }

  private:
    template <typename Visit> void forEachPixel(int block, Visit visit) const {
        int column = block % FlashLimiter::COLUMNS, row = block / FlashLimiter::COLUMNS;
        for (int y = row * height_ / FlashLimiter::ROWS;
             y < (row + 1) * height_ / FlashLimiter::ROWS; y++)
            for (int x = column * width_ / FlashLimiter::COLUMNS;
                 x < (column + 1) * width_ / FlashLimiter::COLUMNS; x++)
                visit(static_cast<size_t>(y) * width_ + x);
    }
    bool blockSwings(int block, const std::vector<uint32_t>& from,
                     const std::vector<uint32_t>& to) {
        int stepX = 2 * width_ / SCREEN_WIDTH, stepY = height_ / SCREEN_HEIGHT;
        int swinging = 0, all = 0;
        forEachPixel(block, [&](size_t at) {
            int x = static_cast<int>(at % width_), y = static_cast<int>(at / width_);
            if (x % stepX != stepX / 2 || y % stepY != stepY / 2)
                return;
            swinging += swings(from[at], to[at]);
            all++;
        });
        return swinging * 10 >= all;
    }
    bool swings(uint32_t from, uint32_t to) {
        if (from == to)
            return false;
        if (from != from_ || to != to_) {
            from_ = from;
            to_ = to;
            swing_ = isFlashSwing(from, to);
        }
        return swing_;
    }

    int width_ = 0, height_ = 0;
    std::vector<uint32_t> last_, before_;
    std::vector<std::deque<int64_t>> flashes_;
    int most_ = 0;
    uint32_t from_ = 0, to_ = 0;
    bool swing_ = false;
};

} // namespace
