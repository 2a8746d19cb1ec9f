// The levels lit from below: a city's towers at night over the harbour, and
// a volcano pouring out lava.

#include "art/pictures/canvas.h"
#include "art/pictures/themes.h"

#include <cmath>

namespace {

// The towers end just above this row and the harbour starts on it. Everything above it must be
// painted first, because drawHarbour makes its reflection by copying finished pixels from the rows
// above.
constexpr int WATERLINE = 172;

// paintCityNight fills these fields by position, so reordering them can change the picture without
// a compile error. A window takes windowWidth by windowHeight pixels out of each cell of
// columnPitch by rowPitch: 2, 2, 3, 4 leaves one bare column and two bare rows between windows.
// Both pitches are divisors and must not be zero.
struct Skyline {
    int bottom, shortest, tallest;
    Colour wall;
    int windowWidth, windowHeight, columnPitch, rowPitch;
    double litShare, lightStrength;
    uint32_t seed;
};

Colour windowLight(uint32_t h) {
    const Colour LIGHTS[4] = {rgb(0xffd070), rgb(0xffb050), rgb(0xa0e0ff), rgb(0xfff0d0)};
    return LIGHTS[h % 4];
}

// Towers side by side, each with its own width, height, roof and light.
void drawSkyline(Canvas& canvas, const Skyline& s) {
    int index = 0;
    for (int left = -6; left < SCREEN_WIDTH; index++) {
        // One hash supplies three choices: its remainder by 15 gives a width of 8 to 22, the bits
        // from 8 up pick the roof, and those from 16 up the gap to the next tower.
        uint32_t h = hash(index, 0, s.seed);
        int width = 8 + static_cast<int>(h % 15);
        int height =
            s.shortest + static_cast<int>(hashUnit(index, 1, s.seed) * (s.tallest - s.shortest));
        int top = s.bottom - height;
        // 0 is a flat roof, 1 a narrower block on top, 2 a spire and 3 a mast with a red lamp.
        int roof = (h >> 8) % 4;
        int setback = roof == 1 ? width / 4 : 0;
        for (int y = top - 12; y < s.bottom; y++)
            for (int x = left; x < left + width; x++) {
                bool body = y >= top;
                bool upper = roof == 1 && y >= top - 6 && y < top && x >= left + setback &&
                             x < left + width - setback;
                // The left side is twice the distance from the tower's middle, which stays a whole
                // number for even and odd widths alike. The allowance grows from 0 twelve rows up
                // to 3 just above the roof, so a tower 9 wide gets a spire one pixel wide at its
                // tip and three at its foot.
                bool spire = roof == 2 && y < top &&
                             std::abs(2 * (x - left) - width + 1) <= (y - top + 12) / 3;
                bool mast = roof == 3 && x == left + width / 2 && y >= top - 10 && y < top;
                if (!(body || upper || spire || mast))
                    continue;
                canvas.blend(x, y, s.wall, 1);
                int column = x - left - 2, row = y - top - 3;
                // The tests for negative values are needed because in C++ -1 % 3 is -1, which
                // would pass as the inside of a window.
                if (body && column >= 0 && x < left + width - 2 && row >= 0 &&
                    column % s.columnPitch < s.windowWidth && row % s.rowPitch < s.windowHeight) {
                    // All pixels of a window share one cell number, so it is lit or dark as a
                    // whole. With the pitches used here at most 9 windows fit on a floor, well
                    // under 31, so no two windows of a tower share a number. Dividing by 40 gives
                    // neighbours mostly the same colour: floors 0 and 1 fall in group 0, floor 2
                    // in group 1.
                    int cell = column / s.columnPitch + 31 * (row / s.rowPitch);
                    if (hashUnit(cell, index, s.seed + 2) < s.litShare)
                        canvas.blend(x, y, windowLight(hash(index, cell / 40, s.seed + 3)),
                                     s.lightStrength);
                }
            }
        if (roof == 3) {
            canvas.blend(left + width / 2, top - 11, rgb(0xff3030), 1);
            addGlow(canvas, left + width / 2 + 0.5, top - 10.5, 1.5, rgb(0x601010));
        }
        left += width + static_cast<int>((h >> 16) % 3);
    }
}

void drawHarbour(Canvas& canvas) {
    for (int y = WATERLINE; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            double below = y - WATERLINE;
            int mx = x + static_cast<int>(2.5 * sine(y * 1.9 + x / 40.0));
            // Each row down reads 1.3 rows further up, which squeezes the reflection: row 172
            // copies row 171, and row 182 copies row 158. The source lies above the waterline, so
            // no row reads one already overwritten. The index is not clamped at the top, so the
            // harbour must not reach more than 132 rows below the waterline.
            int my = WATERLINE - 1 - static_cast<int>(below * 1.3);
            // The ripple can point past either side of the screen, and pixels is indexed directly
            // here.
            mx = mx < 0 ? 0 : mx >= SCREEN_WIDTH ? SCREEN_WIDTH - 1 : mx;
            double broken = 0.55 + 0.45 * sine(y * 2.7 + sine(x / 7.0) * 2);
            canvas.pixels[y][x] = mix(rgb(0x0c0a22), canvas.pixels[my][mx], 0.75 * broken);
        }
}

void drawCityClouds(Canvas& canvas) {
    for (int y = 0; y < 110; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            double n = fractalNoise(x / 70.0, y / 12.0, 4, 121);
            // The second factor keeps the top ten rows clear and brings the clouds to full
            // strength by row 40.
            double cloud = smoothstep(0.58, 0.72, n) * smoothstep(10, 40, y);
            canvas.blend(x, y, mix(rgb(0x2a1440), rgb(0x7a3070), smoothstep(20, 100, y)),
                         cloud * 0.6);
        }
}

} // namespace

void paintCityNight(Canvas& canvas) {
    const Colour SKY[] = {rgb(0x05051a), rgb(0x140e3c), rgb(0x3a1a5e), rgb(0x8a3474),
                          rgb(0xd0608a)};
    fillSky(canvas, SKY, 5, 0, WATERLINE);
    drawStars(canvas, 8, 0.6, 90, 122);
    drawCityClouds(canvas);
    addGlow(canvas, 280, 28, 10, rgb(0x201c30));
    drawDisc(canvas, 280, 28, 8, rgb(0xfff0f0), 0.95);
    // The three rows of towers run from far to near, each lower, darker and with stronger window
    // light than the one behind. Mist is laid only after the first, so it veils the farthest
    // towers alone.
    drawSkyline(canvas, {WATERLINE, 40, 90, rgb(0x3a2050), 1, 1, 3, 3, 0.25, 0.35, 123});
    addMist(canvas, 100, WATERLINE, rgb(0xa04880), 0.3, 124);
    drawSkyline(canvas, {WATERLINE, 25, 70, rgb(0x1c1030), 1, 1, 2, 3, 0.3, 0.7, 125});
    drawSkyline(canvas, {WATERLINE, 12, 46, rgb(0x08060f), 2, 2, 3, 4, 0.35, 1, 126});
    drawHarbour(canvas);
}

namespace {

constexpr double CRATER_X = 264, CRATER_Y = 84, CRATER_HALF_WIDTH = 10;

// Returns the row of the mountain's surface, so a larger value is lower. Leaving roughness aside,
// the crater floor sinks from 86 at its rim to 87.5 in the middle. Outside, the flank steepens
// with distance: it lies 35 rows below the lip at 50 pixels out and 115 rows at 100.
double cone(double x) {
    double out = std::fabs(x - CRATER_X) - CRATER_HALF_WIDTH;
    double rough = 3 * ridgeLine(x, 7, 2, 131);
    if (out < 0)
        return CRATER_Y + 2 - out * 0.15 + rough * 0.5;
    return CRATER_Y + out * (0.25 + out * 0.009) + rough;
}

// A river of lava wandering down the cone from the crater's lip.
double lavaRiverX(double y, double start, double drift, uint32_t seed) {
    double down = y - CRATER_Y;
    return start + drift * down + 7 * sine(down / 15 + seed) * down / 70 +
           5 * ridgeLine(down, 18, 2, seed) - 2.5;
}

void drawVolcano(Canvas& canvas) {
    fillBelow(canvas, cone, [](int x, int y, double depth) {
        double heat = exponential(-depth / 6) * exponential(-std::fabs(x - CRATER_X) / 40);
        double rock = fractalNoise(x / 5.0, y / 5.0, 3, 132);
        Colour c = mix(rgb(0x140606), rgb(0x2a0e0a), rock);
        // The crater's fire catches the crest of the slopes.
        double rim = depth < 1.5 ? 0.6 * exponential(-std::fabs(x - CRATER_X) / 60) : 0;
        return c + rgb(0xa03010) * (heat * 0.8 + rim);
    });
    const double RIVERS[][2] = {{258, -0.35}, {268, 0.42}, {262, 0.08}};
    for (int r = 0; r < 3; r++)
        for (int y = static_cast<int>(CRATER_Y) + 2; y < SCREEN_HEIGHT; y++) {
            double x = lavaRiverX(y, RIVERS[r][0], RIVERS[r][1], 133 + r);
            // The surface lies lower than this point here, so lava would hang in the air.
            if (y < cone(x) - 0.5)
                continue;
            double width = 0.6 + (y - CRATER_Y) / 150.0;
            double cooling = smoothstep(CRATER_Y, SCREEN_HEIGHT + 40, y);
            // The three extra pixels on each side hold the glow, which reaches beyond the lava
            // itself.
            for (int px = static_cast<int>(x - width - 3); px <= x + width + 3; px++) {
                double d = std::fabs(px + 0.5 - x);
                Colour hot = mix(rgb(0xffe070), rgb(0xff6010), cooling + d / (width + 1) * 0.5);
                canvas.blend(px, y, hot, edgeCoverage(width - d));
                canvas.add(px, y, rgb(0x501000) * (exponential(-d / 2) * (1 - cooling)));
            }
        }
    addGlow(canvas, CRATER_X, CRATER_Y, 9, rgb(0xc06020));
    addGlow(canvas, CRATER_X, CRATER_Y - 10, 30, rgb(0x401008));
}

void drawPlume(Canvas& canvas) {
    for (int y = 0; y < CRATER_Y; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            double up = CRATER_Y - y;
            // The lean grows with the square of the height: 5 pixels to the right at 30 rows up,
            // 20 at 60.
            double lean = up * up / 180;
            double width = 6 + up * 0.55;
            double across = (x - CRATER_X - lean) / width;
            double n = fractalNoise(x / 14.0, y / 12.0, 4, 141);
            double smoke =
                smoothstep(1.1, 0.2, std::fabs(across) + (0.5 - n)) * smoothstep(0, 8, up);
            double lit = exponential(-up / 28);
            Colour c = mix(rgb(0x3a2422), rgb(0xd05020), lit * (0.4 + 0.6 * n));
            canvas.blend(x, y, c, smoke * 0.92);
        }
    // Bombs of lava flung out on arcs, each with its trail.
    for (int i = 0; i < 14; i++) {
        double speed = 0.6 + 0.8 * hashUnit(i, 0, 142), side = hashUnit(i, 1, 142) * 2 - 1;
        double vx = side * 1.4 * speed, vy = -2.8 * speed;
        double flight = 8 + 14 * hashUnit(i, 2, 142);
        for (double t = flight - 4; t < flight; t += 0.25) {
            // The squared term is gravity: at speed 1 a bomb climbs about 22 rows and turns near t
            // = 15.6. Only the last 4 units of each flight are drawn, and bright rises along them
            // so that the head outshines the tail.
            double x = CRATER_X + vx * t, y = CRATER_Y - 2 + vy * t + 0.09 * t * t;
            double bright = (t - flight + 4) / 4;
            canvas.add(static_cast<int>(x), static_cast<int>(y), rgb(0xff9030) * (0.35 * bright));
        }
    }
}

void drawEmbers(Canvas& canvas) {
    for (int i = 0; i < 90; i++) {
        int x = static_cast<int>(hashUnit(i, 0, 151) * SCREEN_WIDTH);
        int y = static_cast<int>(hashUnit(i, 1, 151) * 170);
        double b = hashUnit(i, 2, 151);
        canvas.add(x, y, mix(rgb(0xa02000), rgb(0xffc040), b) * (0.4 + 0.6 * b));
    }
}

// Cooled crust over lava near the viewer: dark plates with glowing seams,
// the seams where two cell centres lie almost equally near.
void drawLavaField(Canvas& canvas) {
    constexpr double CELL = 13;
    auto ground = [](double x) { return 178 - 6 * ridgeLine(x, 50, 3, 161); };
    fillBelow(canvas, ground, [](int x, int y, double depth) {
        double px = x / CELL, py = y / (CELL * 0.5);
        double first = 9, second = 9;
        for (int cy = static_cast<int>(py) - 1; cy <= py + 1; cy++)
            for (int cx = static_cast<int>(px) - 1; cx <= px + 1; cx++) {
                double fx = cx + hashUnit(cx, cy, 162) - px, fy = cy + hashUnit(cx, cy, 163) - py;
                double d = std::sqrt(fx * fx + fy * fy);
                // The old nearest distance must move to second before first is overwritten.
                if (d < first) {
                    second = first;
                    first = d;
                } else if (d < second) {
                    second = d;
                }
            }
        double seam = smoothstep(0.12, 0.0, second - first);
        Colour crust = mix(rgb(0x1a0a08), rgb(0x301410), fractalNoise(x / 4.0, y / 3.0, 2, 164));
        crust = mix(crust, rgb(0x0a0404), smoothstep(0, 3, depth) * 0.3);
        // Squaring seam keeps the yellow for the very middle: halfway up the seam's edge, at a
        // difference of 0.06, seam is 0.5 but the step towards yellow only 0.25. The last term
        // spreads a fainter glow over the plates out to a difference of 0.35.
        return mix(crust, mix(rgb(0xff5010), rgb(0xffc050), seam * seam), seam) +
               rgb(0x301008) * smoothstep(0.35, 0.0, second - first);
    });
}

} // namespace

void paintVolcano(Canvas& canvas) {
    const Colour SKY[] = {rgb(0x060104), rgb(0x1c0608), rgb(0x44100c), rgb(0x8a2a12)};
    fillSky(canvas, SKY, 4, 0, 170);
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            double n = fractalNoise(x / 60.0, y / 20.0, 4, 171);
            double glow = exponential(-std::fabs(x - CRATER_X) / 90) * smoothstep(0, 90, y);
            Colour ash = mix(rgb(0x140808), rgb(0x7a2a14), glow);
            canvas.blend(x, y, ash, smoothstep(0.45, 0.7, n) * 0.8);
        }
    drawPlume(canvas);
    auto far = [](double x) { return 150 - 22 * peakLine(x + 300, 80, 172); };
    fillBelow(canvas, far, [](int, int, double depth) {
        return mix(rgb(0x3a1210), rgb(0x200808), smoothstep(0, 30, depth));
    });
    // The cone is filled after the plume, so lava bombs that have dropped below its outline end up
    // behind it.
    drawVolcano(canvas);
    drawEmbers(canvas);
    drawLavaField(canvas);
}
