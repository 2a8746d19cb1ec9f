// Reduced flashing: a filter between the frame the window is about to show
// and the screen, so that no part of the screen flashes more than three times
// a second. A flash is a pair of opposite swings, of brightness (a tenth of
// the whole range, the darker side below four fifths) or of saturated red, as
// the accessibility guidelines count them. The screen is judged in blocks of
// a 16 x 20 grid, a block swinging when a tenth of it does. A block whose
// frame would swing again within two refreshes of its last swing is
// strobing, and shows what it last showed until its frame has been steady
// for a moment. The game's strobes (the fatal flash, the row blink, the bonus
// band) so hold still on their first state: the fatal flash stays red, its
// message readable on it. Besides, no block swings back to what it showed
// before (a flash) more than three times in any second. Pieces moving and
// fades pass as they are.
//
// Presentation only: the game's screen, palette and clock never see it.
#pragma once

#include <cstdint>
#include <vector>

class FlashLimiter {
  public:
    // Rewrites the frame (ARGB, row-major, width x height) into what may be
    // shown at ns. A frame of another size (the text screen after the
    // graphics) starts afresh.
    void filter(uint32_t* pixels, int width, int height, int64_t ns);
    // True while a block shows an earlier frame than the one it was given:
    // the window must then offer its frame again at the next refresh, even
    // unchanged, until the block may catch up.
    bool holding() const;

    static constexpr int COLUMNS = 16;
    static constexpr int ROWS = 20;
    // A swing or a return within this time of the last is a strobe: the
    // game's strobes change at every refresh, nothing a player does changes
    // a block that fast twice.
    static constexpr int64_t STROBE_NS = 30000000;
    // How long a strobing block's frame must keep still before it is shown.
    static constexpr int64_t SETTLE_NS = 100000000;
    static constexpr int FLASHES_PER_SECOND = 3;

  private:
    struct Block {
        int64_t returns[FLASHES_PER_SECOND]; // the last flashes let through, oldest first
        int64_t lastSwing;                   // the last swing let through
        int64_t frameSwing;                  // when the given frame last swung
        bool held;
    };

    struct Bounds {
        int x0, y0, x1, y1;
    };
    void start(const uint32_t* pixels, int width, int height);
    Bounds boundsOf(int block) const;
    // Whether a quarter of the block's samples swing from one frame to the other.
    bool blockSwings(int block, const uint32_t* from, const uint32_t* to);
    bool swings(uint32_t from, uint32_t to);
    void copyBlock(int block, const uint32_t* from, uint32_t* to) const;

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> shown_;
    std::vector<uint32_t> given_;  // the frame given last time
    std::vector<uint32_t> before_; // each block as shown before its last swing
    std::vector<Block> blocks_;
    // The game's frames hold few colours: their pairs are judged once.
    struct Judged {
        uint64_t pair = 0;
        bool swing = false;
    };
    std::vector<Judged> judged_ = std::vector<Judged>(4096);
};

// Whether two colours (ARGB) differ by a swing that counts towards a flash.
bool isFlashSwing(uint32_t from, uint32_t to);
