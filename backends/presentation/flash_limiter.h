// A filter between the frame the window (or the page) is about to show and
// the screen, so that no part of the screen flashes more than three times a
// second, whatever the game's palette does. A flash is a pair of opposite
// swings, of brightness (a tenth of the whole range, the darker side below
// four fifths) or of saturated red, as the accessibility guidelines count
// them. The screen is judged in blocks of a 16 x 20 grid, a block swinging
// when a tenth of it does; a block that swings back to what it showed before
// its last swing completes a flash.
//
// Time is counted in the machine's refreshes, never the host's clock, so a
// host that shows its frames late sees the same strobes held. A block
// strobes when it swings back within two refreshes of its last swing, or
// when it swings back twice running, each soon after the swing before (the
// game's strobes stretched by a busy host). A strobing block holds still on
// the strobe's first state; no block completes more than three flashes in
// any second. The two settings differ in how long a strobing block holds:
// - General (the default): it may take up the game's frame again half a
//   second after its last swing, so a strobe is shown as a slow blink.
// - Reduced (reduced flashing on): it holds until the game's frame has kept
//   still for a quarter of a second, and takes any second swing back in a
//   row for a strobe.
// Pieces moving and fades pass as they are.
//
// The frames come as the display holds them, palette indices and the
// palette's colours, so that a frame whose palette turns (the title's
// colour cycling) is judged on its 256 colours, not on every pixel.
//
// Presentation only: the game's screen, palette and clock never see it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

enum class FlashSetting { General, Reduced };

class FlashLimiter {
  public:
    explicit FlashLimiter(FlashSetting setting = FlashSetting::General) : setting_(setting) {}

    // The frame (width x height palette indices, row-major, into PALETTE_SIZE
    // ARGB colours) as it may be shown at the given refresh of the machine,
    // written into shown (width x height ARGB). A frame of another size (the
    // text screen after the graphics) starts afresh. Refreshes never count
    // backwards: an earlier one counts as the last.
    void filter(const uint8_t* indices, const uint32_t* palette, int width, int height,
                int64_t refresh, uint32_t* shown);
    // filter in two halves, for a screen that takes fewer frames than the
    // machine makes: every frame is judged at its refresh, and only the one
    // shown is written, as filter would have written it after the last
    // frame judged (render only after one). convert, if given, takes each
    // ARGB colour into the screen's own order. judgeFrame is true when every
    // block shows the colours of the frame just given: the picture is then
    // shownIndices() through shownPalette(), for a caller that maps it as it
    // enlarges it. All stay as they are until the next frame.
    bool judgeFrame(const uint8_t* indices, const uint32_t* palette, int width, int height,
                    int64_t refresh);
    void render(uint32_t* shown, uint32_t (*convert)(uint32_t) = nullptr) const;
    const uint8_t* shownIndices() const { return shown_.data(); }
    // The frame given last, as given: a caller that keeps no copy of its own
    // tells by it whether its next frame is another.
    const uint8_t* givenIndices() const { return given_.data(); }
    const uint32_t* shownPalette() const { return newest_->colours; }
    // Moves on whenever what render writes may have changed: the same
    // number, the same picture.
    uint64_t shownVersion() const { return shownVersion_; }
    // True while a block shows an earlier frame than the one it was given:
    // the window must then offer its frame again at the next refresh, even
    // unchanged, until the block may catch up.
    bool holding() const;
    FlashSetting setting() const { return setting_; }

    static constexpr int PALETTE_SIZE = 256;
    static constexpr int COLUMNS = 16;
    static constexpr int ROWS = 20;
    static constexpr int FLASHES_PER_SECOND = 3;
    // A swing back within this many refreshes of the last swing is a strobe
    // at once: the game's strobes change at every refresh or two, nothing a
    // player does changes a block that fast twice. A falling piece moves a
    // row a tick, three refreshes at the least.
    static constexpr int64_t STROBE_REFRESHES = 2;
    // A second swing back in a row, within this many refreshes of the swing
    // before it, is a strobe too: a piece that passes a block swings it back
    // once, a strobe again and again. Reduced takes any second swing back
    // in a row for a strobe, however slowly a busy host shows it.
    static constexpr int64_t REPEAT_REFRESHES = 12;
    // How long a strobing block's frame must keep still before it is shown:
    // as many refreshes and as many frames, for a busy host shows few frames
    // in many refreshes, and a strobe may look still between two of them.
    static constexpr int64_t SETTLE_REFRESHES = 18;
    // General: how long a strobing block shows one state at the least.
    static constexpr int64_t PACE_REFRESHES = 36;

  private:
    // A frame's colours, shared by every block that still shows or keeps a
    // part of that frame. Which indices swing against the newest frame's
    // colours is judged once per frame for each.
    struct Palette {
        uint32_t colours[PALETTE_SIZE];
        mutable int64_t judgedFor = -1; // the newest colours' generation they are judged for
        mutable uint8_t sameIndex[PALETTE_SIZE]; // 1 where a kept index swings, else 0
        mutable bool anySwings;                  // whether any of them is 1
    };
    using PaletteRef = std::shared_ptr<const Palette>;

    struct Block {
        int64_t returns[FLASHES_PER_SECOND]; // the last flashes let through, oldest first
        int64_t lastSwing;                   // the last swing let through
        bool lastWasFlash;                   // and whether it swung back
        bool lastWasCatchUp;                 // or came as a held block caught up
        bool released;                       // let go since the last swing let through
        int64_t frameSwing;                  // when the given frame last swung
        int64_t stillFrames;                 // the frames given since
        bool held;
        PaletteRef shown, before; // the colours of the block's shown_ and before_
        bool showsGiven;          // shown_ holds the frame given last time
    };

    struct Bounds {
        int x0, y0, x1, y1;
    };
    void start(const uint8_t* indices, int width, int height);
    // Each block's swings from the frame given last time to this one.
    void judge(const uint8_t* indices, bool sameIndices, int64_t refresh);
    Bounds boundsOf(int block) const;
    // Whether a tenth of the block's samples swing from one frame to the
    // newest one, each given as indices and colours.
    bool blockSwings(int block, const uint8_t* from, const Palette& fromColours, const uint8_t* to);
    bool swings(uint32_t from, uint32_t to);
    const uint8_t* sameIndexSwings(const Palette& from);
    void copyBlock(int block, const uint8_t* from, uint8_t* to) const;
    // Whether the held block may take up the given frame again.
    bool mayRelease(const Block& block, int64_t refresh) const;

    FlashSetting setting_;
    int width_ = 0;
    int height_ = 0;
    int64_t refresh_ = 0;
    int64_t generation_ = 0; // counts the newest colours as they change
    uint64_t shownVersion_ = 0;
    bool shownInOneFrame_ = true; // every block shows the newest colours
    // Indices: each block as shown, the frame given last time, and each
    // block as shown before its last swing; the colours go with them.
    std::vector<uint8_t> shown_;
    std::vector<uint8_t> given_;
    std::vector<uint8_t> before_;
    PaletteRef givenColours_;
    PaletteRef newest_;
    // While the frames keep their indices (a palette turning), each block's
    // swings from the frame given last time follow from how many of its
    // samples show each index: counted once, until the indices change.
    struct Counted {
        uint8_t index;
        uint8_t samples;
    };
    void countSamples();
    bool keptIndicesSwing(int block);
    std::vector<std::vector<Counted>> counted_;
    std::vector<int> samplesOf_;
    bool countedValid_ = false;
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
