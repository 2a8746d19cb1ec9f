// What only the window's tests and benchmark look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The window's pixels as last shown (ARGB, row-major).
bool readWindowPixels(std::vector<uint32_t>& pixels, int& width, int& height);
// How the window reaches the screen ("surface" or "texture"), and when the
// last present ended (steady clock, nanoseconds since its epoch).
const char* windowPresentationPath();
int64_t windowLastPresentNs();
// The hint over the picture as last shown (empty for none), and whether the
// key help is up.
std::string windowHintShown();
bool windowKeyHelpShown();
// Every window made from now on keeps a virtual clock: it stands still
// while the machine runs and moves on by each wait (a quarter of a second at
// the most) instead of waiting, so that a test counts the window's refreshes
// whatever the host's speed.
void useVirtualWindowClock();
// While refuse holds, every shared image asked for is refused, as by an X
// server short of shared memory.
void refuseSharedImages(bool refuse);
