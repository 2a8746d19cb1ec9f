// What the backdrop painters share: a true-colour canvas, colour arithmetic,
// deterministic noise, and the shapes of landscapes and skies. Beside the
// arithmetic, only library functions whose results IEEE arithmetic fixes
// exactly are called (square root, floor, scaling by powers of two): the
// transcendental ones may round differently from one library version to the
// next, and the same source must paint the same pictures on every machine.
#pragma once

#include "machine/machine.h"

#include <cstdint>

constexpr double PI = 3.14159265358979323846;

// Components from 0 (dark) to 1 (full), in the display's own scale.
struct Colour {
    double r = 0, g = 0, b = 0;
};

Colour rgb(uint32_t hex);
inline Colour operator+(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Colour operator*(Colour a, double s) {
    return {a.r * s, a.g * s, a.b * s};
}
Colour mix(Colour a, Colour b, double t);
// Mixes through the stops spread evenly over t = 0..1.
Colour gradient(const Colour* stops, int count, double t);
double luminance(Colour c);

double clamp01(double v);
double smoothstep(double edge0, double edge1, double x);
double sine(double x);
double cosine(double x);
double exponential(double x);
double logarithm(double x);
// The angle of (x, y) from the x axis, from -pi to pi.
double angleOf(double y, double x);

uint32_t hash(int32_t x, int32_t y, uint32_t seed);
// In [0, 1).
double hashUnit(int32_t x, int32_t y, uint32_t seed);
// Smooth noise in [0, 1) with features one unit apart.
double valueNoise(double x, double y, uint32_t seed);
// Octaves of valueNoise, each twice as fine and half as strong, in [0, 1).
double fractalNoise(double x, double y, int octaves, uint32_t seed);

struct Canvas {
    Colour pixels[SCREEN_HEIGHT][SCREEN_WIDTH];

    bool inside(int x, int y) const {
        return x >= 0 && y >= 0 && x < SCREEN_WIDTH && y < SCREEN_HEIGHT;
    }
    void blend(int x, int y, Colour c, double alpha);
    void add(int x, int y, Colour c);
};

// A soft-edged disc blended over the canvas.
void drawDisc(Canvas& canvas, double cx, double cy, double radius, Colour colour, double alpha);
// Light added around a point, falling off as 1 / (1 + (d / radius)^2)^2.
void addGlow(Canvas& canvas, double cx, double cy, double radius, Colour colour);
// Stars scattered by a hash over cells of the given size, above the line
// y = horizon, dimmer towards it; the brightest get a small cross.
void drawStars(Canvas& canvas, int cellSize, double brightness, int horizon, uint32_t seed);
// The coverage of a pixel whose centre lies distance d inside an edge.
inline double edgeCoverage(double d) {
    return d > 0.5 ? 1.0 : d < -0.5 ? 0.0 : d + 0.5;
}

// Pieces of landscape: skies, silhouettes with soft edges, ridges, mist and
// trees.
// The sky's stops spread evenly from row top to row bottom; rows outside
// take the end colours.
void fillSky(Canvas& canvas, const Colour* stops, int count, int top, int bottom);
// A one-dimensional fractal line over [0, 1], features about scale pixels apart.
double ridgeLine(double x, double scale, int octaves, uint32_t seed);
// A jagged line of sharp peaks over [0, 1], features about scale pixels apart.
double peakLine(double x, double scale, uint32_t seed);
// Mist that thickens downwards from row top to row bottom, patchy along x.
void addMist(Canvas& canvas, int top, int bottom, Colour colour, double strength, uint32_t seed);
// A fir standing on (x, base), blended over the canvas.
void drawFir(Canvas& canvas, double x, double base, double height, Colour colour, uint32_t seed);
// A sphere lit from the direction (lx, ly, lz), pointing at the viewer for lz
// > 0: the brightness of its surface at the pixel, or -1 outside it.
double sphereLight(double dx, double dy, double radius, double lx, double ly, double lz);

// Everything below the line height(x), coloured by shade(x, y, depth),
// depth being how far the pixel is under the line; the edge is smoothed.
template <typename Height, typename Shade>
void fillBelow(Canvas& canvas, Height height, Shade shade) {
    for (int x = 0; x < SCREEN_WIDTH; x++) {
        double top = height(x + 0.5);
        for (int y = top < 0 ? 0 : static_cast<int>(top); y < SCREEN_HEIGHT; y++) {
            double depth = y + 0.5 - top;
            canvas.blend(x, y, shade(x, y, depth), edgeCoverage(depth));
        }
    }
}
