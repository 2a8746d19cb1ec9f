// A rectangle by its inclusive pixel bounds, the way the painters walk it,
// and the same for a rectangle of the screen layout.
#pragma once

#include "state/screen_layout.h"

struct Box {
    int left, top, right, bottom;
    constexpr int width() const { return right - left + 1; }
    constexpr int height() const { return bottom - top + 1; }
    constexpr bool contains(int x, int y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

constexpr Box boxOf(ScreenRect r) {
    return {r.x, r.y, r.right(), r.bottom()};
}

constexpr Box inset(Box box, int by) {
    return {box.left + by, box.top + by, box.right - by, box.bottom - by};
}

constexpr Box outset(Box box, int by) {
    return inset(box, -by);
}
