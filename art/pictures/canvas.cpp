/*
 * Gives painters their colour arithmetic, elementary functions, noise and brushes for a Canvas of
 * floating-point colours. Sine, exponential, logarithm and arctangent are summed here from power
 * series after their arguments are brought close to zero, so they don't depend on how a maths
 * library rounds its own. The noise comes from hashing whole-number grid points with a seed and
 * keeps no state, so equal arguments give equal pictures in whatever order things are drawn. The
 * brushes change pixels through Canvas::blend and Canvas::add, which ignore points outside, so
 * shapes may hang over the edges; fillSky writes directly but stays within the screen.
 */
#include "art/pictures/canvas.h"

#include <cmath>

namespace {

constexpr double TWO_PI = 2 * PI;
constexpr double HALF_PI = PI / 2;
constexpr double LN2 = 0.69314718055994530942;
// Enough for a double: at the arctangent's largest argument, about 0.414, the first term left out
// is below 1e-20.
constexpr int SERIES_TERMS = 24;
// tan(pi / 8): above it the arctangent is taken of a smaller argument.
constexpr double TAN_EIGHTH = 0.41421356237309504880;
// Where the glow has fallen under a fiftieth of a percent, it is left out.
constexpr double GLOW_REACH = 5.0;

constexpr int FIR_TIERS = 7;

// Runs from 0 to 1 with slope and curvature zero at both ends, so neighbouring noise cells join
// without a visible crease.
double fade(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// Near zero, where the odd power series converges fast.
double smallArcTangent(double z) {
    double sum = 0, power = z, square = z * z;
    for (int n = 0; n < SERIES_TERMS; n++, power *= square)
        sum += (n % 2 == 0 ? power : -power) / (2 * n + 1);
    return sum;
}

// How much of a pixel a fir covers: tip at the origin, dy rows down its
// height, a stack of drooping tiers.
double firCoverage(double dx, double dy, double height, uint32_t seed) {
    if (dy < 0 || dy > height)
        return 0;
    // The whole part numbers the tier, the fraction is the way down it: 25 rows down a fir of
    // height 70 gives 2.5, the middle of the third tier.
    double tier = dy / height * FIR_TIERS;
    double withinTier = tier - std::floor(tier);
    // Each tier widens as it droops, and the next starts narrower again.
    double halfWidth = height * 0.2 * (0.25 + 0.75 * dy / height) * (0.55 + 0.45 * withinTier);
    // Hashed by tier, not by pixel, so a tier keeps one width factor between 0.85 and 1.15 on both
    // sides.
    halfWidth *= 0.85 + 0.3 * hashUnit(static_cast<int>(tier), 0, seed);
    // The lowest 6 percent is a narrow stem instead: height 50 gives a half width of 2.
    if (dy > height * 0.94)
        halfWidth = height * 0.03 + 0.5;
    return edgeCoverage(halfWidth - std::fabs(dx));
}

} // namespace

Colour rgb(uint32_t hex) {
    return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0};
}

Colour mix(Colour a, Colour b, double t) {
    return a * (1 - t) + b * t;
}

Colour gradient(const Colour* stops, int count, double t) {
    double position = clamp01(t) * (count - 1);
    int first = static_cast<int>(position);
    // At t = 1 there is no next stop to mix with. With three stops, t = 0.75 gives position 1.5,
    // halfway between the last two.
    if (first >= count - 1)
        return stops[count - 1];
    return mix(stops[first], stops[first + 1], position - first);
}

double luminance(Colour c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

double clamp01(double v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// The edges may come in falling order, as drawStars passes them, which turns the ramp round; they
// must not be equal.
double smoothstep(double edge0, double edge1, double x) {
    double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

double sine(double x) {
    // Takes off whole turns, leaving -pi to pi; the mirroring below then folds that into a quarter
    // turn either side of zero, where the series converges fast.
    double r = x - TWO_PI * std::floor(x / TWO_PI + 0.5);
    if (r > HALF_PI)
        r = PI - r;
    else if (r < -HALF_PI)
        r = -PI - r;
    double sum = 0, term = r, square = r * r;
    for (int n = 1; n < 2 * SERIES_TERMS; n += 2) {
        sum += term;
        // Makes each term from the one before: r, then -r^3/6, then r^5/120.
        term *= -square / ((n + 1) * (n + 2));
    }
    return sum;
}

double cosine(double x) {
    return sine(x + HALF_PI);
}

double exponential(double x) {
    if (x < -700)
        return 0;
    // Splits x into k * LN2 + r with r at most about 0.35 either way, so the result is e^r times
    // 2^k. For x = 1, k is 1 and r 0.307: 1.359 doubled is 2.718.
    double k = std::floor(x / LN2 + 0.5);
    double r = x - k * LN2, sum = 1, term = 1;
    for (int n = 1; n < SERIES_TERMS; n++) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

// x must be positive. frexp leaves m from 0.5 up to 1, so s lies between -1/3 and 0 and the series
// is short; the power of two is added back as exponent * LN2.
double logarithm(double x) {
    int exponent = 0;
    double m = std::frexp(x, &exponent);
    double s = (m - 1) / (m + 1), square = s * s, sum = 0, power = s;
    for (int n = 0; n < SERIES_TERMS; n++, power *= square)
        sum += power / (2 * n + 1);
    return 2 * sum + exponent * LN2;
}

double angleOf(double y, double x) {
    double ax = std::fabs(x), ay = std::fabs(y);
    if (ax == 0 && ay == 0)
        return 0;
    bool steep = ay > ax;
    // Dividing the smaller by the larger keeps z within 0 to 1. The corrections below undo this in
    // order: first the swap, then the sign of x, then that of y. For y = 1, x = -1 the angle goes
    // from pi/4 to 3 pi/4.
    double z = steep ? ax / ay : ay / ax;
    double a = z > TAN_EIGHTH ? PI / 4 + smallArcTangent((z - 1) / (z + 1)) : smallArcTangent(z);
    if (steep)
        a = HALF_PI - a;
    if (x < 0)
        a = PI - a;
    return y < 0 ? -a : a;
}

uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9e3779b9u ^ static_cast<uint32_t>(x) * 0x85ebca6bu ^
                 static_cast<uint32_t>(y) * 0xc2b2ae35u;
    // Multiplying carries bits only upwards, so these shifts bring the high ones down again;
    // drawStars relies on the low bits being well mixed.
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Divides by 2^32, so the result can be 0 but never reaches 1.
double hashUnit(int32_t x, int32_t y, uint32_t seed) {
    return hash(x, y, seed) / 4294967296.0;
}

double valueNoise(double x, double y, uint32_t seed) {
    // Floor rather than a plain cast, so that cells left of or above zero also get fractions from
    // 0 to 1.
    double fx = std::floor(x), fy = std::floor(y);
    int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    double tx = fade(x - fx), ty = fade(y - fy);
    double top = hashUnit(ix, iy, seed) * (1 - tx) + hashUnit(ix + 1, iy, seed) * tx;
    double bottom = hashUnit(ix, iy + 1, seed) * (1 - tx) + hashUnit(ix + 1, iy + 1, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}

// Each octave is twice as fine and counts half as much; dividing by the total weight keeps the
// result within 0 to 1. At least one octave is needed.
double fractalNoise(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, weight = 1, total = 0;
    for (int i = 0; i < octaves; i++, x *= 2, y *= 2, weight /= 2) {
        sum += valueNoise(x, y, seed + i) * weight;
        total += weight;
    }
    return sum / total;
}

void Canvas::blend(int x, int y, Colour c, double alpha) {
    if (inside(x, y) && alpha > 0)
        pixels[y][x] = mix(pixels[y][x], c, clamp01(alpha));
}

// Nothing is clamped here: overlapping lights may add up to more than 1.
void Canvas::add(int x, int y, Colour c) {
    if (inside(x, y))
        pixels[y][x] = pixels[y][x] + c;
}

void drawDisc(Canvas& canvas, double cx, double cy, double radius, Colour colour, double alpha) {
    for (int y = static_cast<int>(cy - radius - 1); y <= cy + radius + 1; y++)
        for (int x = static_cast<int>(cx - radius - 1); x <= cx + radius + 1; x++) {
            double dx = x - cx, dy = y - cy;
            canvas.blend(x, y, colour, alpha * edgeCoverage(radius - std::sqrt(dx * dx + dy * dy)));
        }
}

void addGlow(Canvas& canvas, double cx, double cy, double radius, Colour colour) {
    double reach = GLOW_REACH * radius;
    for (int y = static_cast<int>(cy - reach); y <= cy + reach; y++)
        for (int x = static_cast<int>(cx - reach); x <= cx + reach; x++) {
            double dx = (x - cx) / radius, dy = (y - cy) / radius;
            // Full strength at the centre, a quarter at one radius, a twenty-fifth at two.
            double f = 1 / (1 + dx * dx + dy * dy);
            canvas.add(x, y, colour * (f * f));
        }
}

void drawStars(Canvas& canvas, int cellSize, double brightness, int horizon, uint32_t seed) {
    const Colour TINTS[3] = {rgb(0xc8d8ff), rgb(0xffffff), rgb(0xffe8c0)};
    for (int cy = 0; cy * cellSize < SCREEN_HEIGHT; cy++)
        for (int cx = 0; cx * cellSize < SCREEN_WIDTH; cx++) {
            // One hash settles the whole cell: its low bits whether there is a star, higher ones
            // its place and tint. With at most one star a cell, they never clump.
            uint32_t h = hash(cx, cy, seed);
            if (h % 8 < 3)
                continue;
            int x = cx * cellSize + static_cast<int>((h >> 8) % cellSize);
            int y = cy * cellSize + static_cast<int>((h >> 16) % cellSize);
            double b = hashUnit(cx, cy, seed + 1);
            // Cubing makes bright stars rare, 0.5 becoming 0.125. The last factor is full from 40
            // rows above the horizon and fades to nothing at it.
            b = b * b * b * brightness * smoothstep(horizon, horizon - 40, y);
            Colour c = TINTS[(h >> 24) % 3] * b;
            canvas.add(x, y, c);
            if (b > 0.3)
                for (int d = -1; d <= 1; d += 2) {
                    canvas.add(x + d, y, c * 0.3);
                    canvas.add(x, y + d, c * 0.3);
                }
            if (b > 0.75)
                for (int d = -2; d <= 2; d += 4) {
                    canvas.add(x + d, y, c * 0.12);
                    canvas.add(x, y + d, c * 0.12);
                }
        }
}

// Covers the whole screen, wiping what was there. Rows above top take the first stop, rows below
// bottom the last; the two must differ.
void fillSky(Canvas& canvas, const Colour* stops, int count, int top, int bottom) {
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        Colour c = gradient(stops, count, static_cast<double>(y - top) / (bottom - top));
        for (int x = 0; x < SCREEN_WIDTH; x++)
            canvas.pixels[y][x] = c;
    }
}

double ridgeLine(double x, double scale, int octaves, uint32_t seed) {
    // Stretched, since averaged octaves keep close to the middle.
    return clamp01(0.5 + 2.2 * (fractalNoise(x / scale, 0.5, octaves, seed) - 0.5));
}

double peakLine(double x, double scale, uint32_t seed) {
    double sum = 0, weight = 1, total = 0;
    for (int octave = 0; octave < 5; octave++, weight *= 0.5, x *= 2.1) {
        // Noise of 0.5 becomes a sharp crest of 1, and 0 or 1 becomes 0; squaring then narrows the
        // crests and widens the valleys.
        double crease = 1 - std::fabs(2 * valueNoise(x / scale, 0.5, seed + octave) - 1);
        sum += crease * crease * weight;
        total += weight;
    }
    return sum / total;
}

void addMist(Canvas& canvas, int top, int bottom, Colour colour, double strength, uint32_t seed) {
    for (int y = top < 0 ? 0 : top; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            // Grows from nothing at top to full at bottom and stays full down to the screen's
            // edge.
            double thickness = smoothstep(top, bottom, y);
            double patch = fractalNoise(x / 60.0, y / 14.0, 3, seed);
            canvas.blend(x, y, colour, strength * thickness * (0.45 + 0.9 * patch));
        }
}

void drawFir(Canvas& canvas, double x, double base, double height, Colour colour, uint32_t seed) {
    // The widest tier stays under 0.23 of the height to each side, so this reach holds it with its
    // soft edge.
    double reach = height * 0.25 + 1;
    for (int py = static_cast<int>(base - height) - 1; py <= base; py++)
        for (int px = static_cast<int>(x - reach); px <= x + reach; px++)
            canvas.blend(px, py, colour,
                         firCoverage(px + 0.5 - x, py + 0.5 - (base - height), height, seed));
}

// The cosine of the angle between surface and light, whose vector may have any length but zero.
// Points on or beyond the rim give -1, as if turned fully away. With the light at (0, 0, 1), a
// point 0.6 of the radius out gives 0.8.
double sphereLight(double dx, double dy, double radius, double lx, double ly, double lz) {
    double nx = dx / radius, ny = dy / radius, square = nx * nx + ny * ny;
    if (square >= 1)
        return -1;
    double nz = std::sqrt(1 - square);
    double length = std::sqrt(lx * lx + ly * ly + lz * lz);
    return (nx * lx + ny * ly + nz * lz) / length;
}
