// Drawing helpers shared by the framed artwork of the game screen, the
// game-over caption and the record panels: boxes and bevelled rings in the
// fixed palette indices that every background picture gives these roles.
#pragma once

#include "art/box.h"
#include "state/artwork.h"

#include <cstdint>

constexpr uint8_t LETTERING_INDEX = OUTLINE_INDEX;

// A picture drawn into memory owned by the caller, row after row at the
// given stride.
struct Canvas {
    uint8_t* pixels;
    int stride;
    void set(int x, int y, uint8_t index) const { pixels[stride * y + x] = index; }
    uint8_t get(int x, int y) const { return pixels[stride * y + x]; }
};

inline void fillBox(const Canvas& canvas, Box box, uint8_t index) {
    for (int y = box.top; y <= box.bottom; y++)
        for (int x = box.left; x <= box.right; x++)
            canvas.set(x, y, index);
}

// One pixel wide along the edge of the box: light along the top and left,
// dark along the right and bottom. The two corners where light meets dark
// belong to neither side and take the frame corner index, so that the sides
// meet along a diagonal as on a real bevel.
inline void bevelRing(const Canvas& canvas, Box box, uint8_t light, uint8_t dark) {
    for (int x = box.left; x <= box.right; x++) {
        canvas.set(x, box.top, light);
        canvas.set(x, box.bottom, dark);
    }
    for (int y = box.top; y <= box.bottom; y++) {
        canvas.set(box.left, y, light);
        canvas.set(box.right, y, dark);
    }
    canvas.set(box.right, box.top, FRAME_CORNER_INDEX);
    canvas.set(box.left, box.bottom, FRAME_CORNER_INDEX);
}
