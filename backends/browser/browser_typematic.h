// A key held on the page's touch controls, or its Right Ctrl, repeats as a
// held PC key does (machine/key_repeat.h), on the game's own clock. Of the keys held, only the one
// pressed last repeats, as on a keyboard, and letting it go stops it; a key that never repeats (a
// turn tapped while a move is held) leaves the move repeating.
#pragma once

#include "machine/key_repeat.h"
#include "machine/machine.h"

#include <cstdint>
#include <optional>
#include <string>

class Typematic {
  public:
    // Called by the browser backend when a touch key is held down at ns.
    void hold(const std::string& code, KeyPress press, int64_t ns);
    // Called when a touch key is let go; another key's repeat goes on.
    void letGo(const std::string& code);
    // Called when the page loses the keys (blurred, hidden): no key is held.
    void letGoAll();
    bool held() const { return held_; }
    // When the next repeat is due; only while held.
    int64_t nextRepeat() const { return repeat_.next(); }
    // The repeat due by ns, if any, and the moment it was due. A late look
    // repeats once, not the repeats it missed, as a keyboard makes up none of
    // a stall's.
    struct Repeat {
        KeyPress press;
        int64_t ns;
    };
    std::optional<Repeat> due(int64_t ns);

  private:
    bool held_ = false;
    std::string code_;
    KeyPress press_ = {};
    KeyRepeat repeat_;
};
