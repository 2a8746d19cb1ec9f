// The first levels' skies: a calm night over rolling hills and the dunes of
// a desert at sunset.

#include "art/pictures/canvas.h"
#include "art/pictures/themes.h"

#include <cmath>

namespace {

// The moon stands in the free sky right of the well; its light falls from the
// upper right on the hills' crests.
constexpr double MOON_X = 272, MOON_Y = 36, MOON_RADIUS = 13;

// The band and its sparkles are added to the sky, so they only brighten it and have to be drawn
// before anything that should hide them. The vertical fade reaches zero at row 150, where the loop
// ends, so no edge shows. It passes the larger edge first, which needs a smoothstep that accepts
// falling edges.
void drawMilkyWay(Canvas& canvas) {
    for (int y = 0; y < 150; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            // The band's centre line is row 8 at the right border and drops 0.42 rows per column
            // leftwards, so 100 columns in it lies at row 50. The factor 0.92 is about 1 / sqrt(1
            // + 0.42^2), which turns the vertical offset into the distance at right angles to the
            // band.
            double across = (y - 8 - 0.42 * (SCREEN_WIDTH - x)) * 0.92;
            double band = exponential(-across * across / 500);
            double cloud = fractalNoise(x / 40.0, y / 25.0, 4, 11);
            double glow = band * smoothstep(0.3, 0.8, cloud) * smoothstep(150, 90, y);
            canvas.add(x, y, rgb(0x4a5288) * (0.8 * glow));
            // Up to 12% of the pixels sparkle where the glow is full. The brightness needs a seed
            // of its own: the hash that passed this test is below 0.12, and reusing it would make
            // all sparkles nearly equal.
            if (hashUnit(x, y, 12) < 0.12 * glow)
                canvas.add(x, y, rgb(0x9098c0) * (0.3 + 0.5 * hashUnit(x, y, 13)));
        }
}

void drawMoon(Canvas& canvas) {
    addGlow(canvas, MOON_X, MOON_Y, 16, rgb(0x242c48));
    for (int y = static_cast<int>(MOON_Y - MOON_RADIUS - 1); y <= MOON_Y + MOON_RADIUS + 1; y++)
        for (int x = static_cast<int>(MOON_X - MOON_RADIUS - 1); x <= MOON_X + MOON_RADIUS + 1;
             x++) {
            double dx = x + 0.5 - MOON_X, dy = y + 0.5 - MOON_Y;
            double coverage = edgeCoverage(MOON_RADIUS - std::sqrt(dx * dx + dy * dy));
            // The radius is half a pixel larger than the disc's because edgeCoverage still gives
            // partly covered pixels up to that far outside; with the plain radius they would get
            // -1 and be skipped, leaving a hard edge. A negative y points up, as rows grow
            // downwards.
            double light = sphereLight(dx, dy, MOON_RADIUS + 0.5, 0.75, -0.25, 0.35);
            if (coverage <= 0 || light < -0.9)
                continue;
            double lit = smoothstep(-0.05, 0.25, light);
            double seas = smoothstep(0.45, 0.7, fractalNoise(x / 7.0, y / 7.0, 3, 21));
            Colour surface = mix(rgb(0xfff6dc), rgb(0xc8c4b4), seas);
            // The unlit part is painted in a dark blue at the same coverage as the lit part, so
            // the whole disc hides the stars behind it.
            canvas.blend(x, y, mix(rgb(0x1c2038), surface, lit), coverage);
        }
}

// The 61 samples cover 40 columns, about two thirds of a pixel apart, so the trail has no gaps and
// samples falling on the same pixel add up. With t squared, the light grows from nothing at the
// upper right to 0.5 per sample at the head, and is only 0.125 halfway.
void drawShootingStar(Canvas& canvas) {
    constexpr double X0 = 302, Y0 = 70, X1 = 262, Y1 = 88;
    for (int i = 0; i <= 60; i++) {
        double t = i / 60.0;
        double x = X0 + (X1 - X0) * t, y = Y0 + (Y1 - Y0) * t;
        canvas.add(static_cast<int>(x), static_cast<int>(y), rgb(0xd8e0ff) * (0.5 * t * t));
    }
}

// A hill line with a pale rim where the moonlight catches it.
template <typename Height>
void drawHills(Canvas& canvas, Height height, Colour body, Colour rim, Colour foot) {
    fillBelow(canvas, height, [&](int, int, double depth) {
        Colour c = mix(body, foot, smoothstep(0, 40, depth));
        // Depth is measured at pixel centres, so the rim is one or two rows thick: a line at 100.0
        // gives it row 100 only, while one at 100.7 gives it row 101 and the thinly covered row
        // 100.
        return depth < 1.5 ? mix(c, rim, 0.5) : c;
    });
}

void drawCabin(Canvas& canvas, double x, double ground) {
    const Colour WALL = rgb(0x05060e);
    for (int py = static_cast<int>(ground) - 14; py <= ground + 2; py++)
        for (int px = static_cast<int>(x) - 9; px <= x + 9; px++) {
            // Here dy counts upwards from the ground, against the rows. The wall reaches 2 below
            // it so that no gap opens where the hill slopes away.
            double dx = px + 0.5 - x, dy = ground - (py + 0.5);
            bool wall = std::fabs(dx) < 6.5 && dy > -2 && dy < 6.5;
            bool roof = dy >= 6 && dy < 13.5 - std::fabs(dx) * 0.75 && std::fabs(dx) < 8.5;
            bool chimney = dx > 2.5 && dx < 4.5 && dy > 9 && dy < 14;
            if (wall || roof || chimney)
                canvas.blend(px, py, WALL, 1);
        }
    for (int dy = 0; dy < 2; dy++)
        for (int dx = 0; dx < 3; dx++)
            canvas.blend(static_cast<int>(x) - 3 + dx, static_cast<int>(ground) - 4 + dy,
                         rgb(0xffc860), 1);
    // The centre of the glow is the centre of the 3 x 2 window: for x = 268 the panes fill columns
    // 265 to 267, whose middle is 266.5.
    addGlow(canvas, x - 1.5, ground - 3, 3, rgb(0x402810));
}

} // namespace

// Painted from back to front, since each layer covers what lies behind it: the moon goes over the
// stars, and each mist goes over its ridge before the next ridge is drawn.
void paintNightHills(Canvas& canvas) {
    const Colour SKY[] = {rgb(0x03061a), rgb(0x0a1438), rgb(0x1a2458), rgb(0x3c3a7a),
                          rgb(0x76588c)};
    fillSky(canvas, SKY, 5, 0, 165);
    drawMilkyWay(canvas);
    drawStars(canvas, 7, 1.0, 150, 1);
    drawMoon(canvas);
    drawShootingStar(canvas);

    // ridgeLine stays within 0 to 1, so this crest lies between rows 104 and 128. The later ones
    // span 126 to 148, 147 to 165 and 172 to 184, each lower on the screen and so nearer.
    auto far = [](double x) { return 128 - 24 * ridgeLine(x, 70, 3, 31); };
    drawHills(canvas, far, rgb(0x302e62), rgb(0x5a5890), rgb(0x262656));
    addMist(canvas, 120, 160, rgb(0x6a5a90), 0.3, 32);
    auto middle = [](double x) { return 148 - 22 * ridgeLine(x + 400, 55, 3, 33); };
    drawHills(canvas, middle, rgb(0x1e1e48), rgb(0x40447a), rgb(0x16163a));
    addMist(canvas, 145, 175, rgb(0x4a4478), 0.25, 34);
    auto near = [](double x) { return 165 - 18 * ridgeLine(x + 900, 50, 3, 35); };
    drawHills(canvas, near, rgb(0x111430), rgb(0x2c3262), rgb(0x0c0e24));
    // The second hash argument separates the draws for place and height. Each fir stands 2 rows
    // under the crest so that its foot does not float on a slope.
    for (int i = 0; i < 40; i++) {
        double x = hashUnit(i, 0, 36) * SCREEN_WIDTH;
        drawFir(canvas, x, near(x) + 2, 7 + 8 * hashUnit(i, 1, 36), rgb(0x0e1028), i);
    }
    auto front = [](double x) { return 184 - 12 * ridgeLine(x + 1500, 45, 3, 37); };
    drawHills(canvas, front, rgb(0x070818), rgb(0x1c2044), rgb(0x04050e));
    const double FIRS[] = {6, 22, 30, 84, 226, 238, 300, 312};
    for (int i = 0; i < 8; i++)
        drawFir(canvas, FIRS[i], front(FIRS[i]) + 3, 18 + 14 * hashUnit(i, 2, 38), rgb(0x05060e),
                40 + i);
    drawCabin(canvas, 268, front(268) + 1);
}

namespace {

// The sun sets right of the well, low over the dunes; their slopes facing it
// glow, the others lie in violet shade.
constexpr double SUN_X = 268, SUN_Y = 118, SUN_RADIUS = 24;

void drawSun(Canvas& canvas) {
    addGlow(canvas, SUN_X, SUN_Y, 30, rgb(0x603018));
    addGlow(canvas, SUN_X, SUN_Y, 12, rgb(0x604020));
    for (int y = static_cast<int>(SUN_Y - SUN_RADIUS - 1); y <= SUN_Y + SUN_RADIUS + 1; y++)
        for (int x = static_cast<int>(SUN_X - SUN_RADIUS - 1); x <= SUN_X + SUN_RADIUS + 1; x++) {
            double dx = x + 0.5 - SUN_X, dy = y + 0.5 - SUN_Y;
            double coverage = edgeCoverage(SUN_RADIUS - std::sqrt(dx * dx + dy * dy));
            double t = (dy + SUN_RADIUS) / (2 * SUN_RADIUS);
            // Bands of haze cut the lower half, thicker towards the horizon.
            double band = t > 0.5 && std::fmod(dy + 40, 5.0) < (t - 0.5) * 6 ? 0 : 1;
            // A haze band sets the coverage to 0, so the sky and glow already painted show
            // through. Of every 5 rows the gap takes 1.5 at t = 0.75 and 3 at the bottom edge.
            canvas.blend(x, y, mix(rgb(0xfff0a0), rgb(0xff7038), t), coverage * band);
        }
}

void drawCloudStreaks(Canvas& canvas) {
    for (int y = 20; y < 110; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            // Dividing x by 90 but y by 5 stretches the noise into streaks 18 times as long as
            // they are high. Opacity starts at n = 0.55 and the lit colour only at 0.6, so thin
            // edges stay violet.
            double n = fractalNoise(x / 90.0, y / 5.0, 4, 51);
            double cloud =
                smoothstep(0.55, 0.75, n) * smoothstep(20, 45, y) * smoothstep(110, 80, y);
            double warmth = smoothstep(110, 50, std::fabs(x - SUN_X) + std::fabs(y - SUN_Y) * 0.5);
            Colour lit = mix(rgb(0xc0508a), rgb(0xffb070), warmth);
            canvas.blend(x, y, mix(rgb(0x502a62), lit, smoothstep(0.6, 0.8, n)), cloud * 0.85);
        }
}

void drawBirds(Canvas& canvas) {
    // Each entry is the middle of a shallow V: for {236, 62} the body falls on row 63, the inner
    // wings on 62 and the tips on 61.
    const int BIRDS[][2] = {{236, 62}, {246, 56}, {252, 66}, {290, 48}};
    for (const auto& b : BIRDS)
        for (int d = -2; d <= 2; d++)
            canvas.blend(b[0] + d, b[1] + (d == 0 ? 0 : -1) + (d * d == 4 ? -1 : 0) + 1,
                         rgb(0x2a1028), 0.9);
}

// A dune's crest line with a sharp ridge; x in pixels.
double dune(double x, double base, double height, double period, uint32_t seed) {
    // The noise moves the crests by up to one period, so they are not evenly spaced. The profile
    // is 0 at both ends of a period and 1 at f = 0.72 from either side, so the line has no jumps.
    double phase = x / period + ridgeLine(x, period * 0.8, 2, seed);
    double f = phase - std::floor(phase);
    // Long gentle windward slope up to the crest, a short steep lee slope down.
    double profile = f < 0.72 ? smoothstep(0, 0.72, f) : (1 - f) / 0.28;
    return base - height * (0.5 + 0.5 * ridgeLine(x, period * 2, 2, seed + 1)) * profile;
}

template <typename Height>
void drawDunes(Canvas& canvas, Height height, Colour lit, Colour shade, Colour deep) {
    fillBelow(canvas, height, [&](int x, int, double depth) {
        // This is the change over two columns around the pixel's centre, positive where the ground
        // falls to the right. The height function runs twice more for every pixel shaded, so it
        // must return the same value for the same x.
        double slope = height(x + 1.5) - height(x - 0.5);
        // Slopes falling towards the sun (to the right) face it.
        double light = smoothstep(-0.4, 0.6, slope - depth * 0.02);
        Colour c = mix(shade, lit, light);
        c = mix(c, deep, smoothstep(0, 60, depth));
        return depth < 1.5 && light > 0.5 ? mix(c, rgb(0xffd8a0), 0.5) : c;
    });
}

void drawCactus(Canvas& canvas, double x, double ground, double height, Colour colour) {
    auto segment = [&](double x0, double y0, double x1, double y1, double w) {
        for (int py = static_cast<int>(std::fmin(y0, y1) - w); py <= std::fmax(y0, y1) + w; py++)
            for (int px = static_cast<int>(std::fmin(x0, x1) - w); px <= std::fmax(x0, x1) + w;
                 px++) {
                double ax = px + 0.5 - x0, ay = py + 0.5 - y0, bx = x1 - x0, by = y1 - y0;
                // The nearest point is held between the two ends, which rounds them off. The ends
                // must differ, or this divides zero by zero.
                double t = clamp01((ax * bx + ay * by) / (bx * bx + by * by));
                double dx = ax - bx * t, dy = ay - by * t;
                canvas.blend(px, py, colour, edgeCoverage(w - std::sqrt(dx * dx + dy * dy)));
            }
    };
    // Half the trunk's width: a cactus 40 high gets 3.6, so its trunk is 7.2 pixels wide and the
    // arms scale with it.
    double w = height * 0.09;
    segment(x, ground, x, ground - height, w);
    segment(x - w * 3.2, ground - height * 0.45, x - w * 3.2, ground - height * 0.75, w * 0.8);
    segment(x - w * 3.2, ground - height * 0.45, x, ground - height * 0.4, w * 0.8);
    segment(x + w * 3, ground - height * 0.55, x + w * 3, ground - height * 0.82, w * 0.8);
    segment(x + w * 3, ground - height * 0.55, x, ground - height * 0.5, w * 0.8);
}

} // namespace

void paintDesertSunset(Canvas& canvas) {
    const Colour SKY[] = {rgb(0x1c1046), rgb(0x4a2066), rgb(0x9a3a78),
                          rgb(0xe06a6a), rgb(0xffa868), rgb(0xffd490)};
    fillSky(canvas, SKY, 6, 0, 140);
    drawStars(canvas, 9, 0.6, 50, 52);
    drawSun(canvas);
    drawCloudStreaks(canvas);
    drawBirds(canvas);

    auto mesas = [](double x) {
        // The narrow step pushes the noise to nearly 0 or 1, which gives flat tops with steep
        // sides. The line stays between rows 118 and 136, above the sky's last row, and hides the
        // foot of the sun.
        double m = smoothstep(0.45, 0.55, ridgeLine(x, 40, 2, 53));
        return 136 - m * (10 + 6 * ridgeLine(x, 12, 2, 54)) - 2 * ridgeLine(x, 8, 2, 55);
    };
    fillBelow(canvas, mesas, [](int, int, double depth) {
        return mix(rgb(0xa84e6a), rgb(0xc86a6a), smoothstep(0, 10, depth));
    });
    addMist(canvas, 126, 140, rgb(0xffa070), 0.3, 56);
    drawDunes(
        canvas, [](double x) { return dune(x, 150, 12, 110, 57); }, rgb(0xf09850), rgb(0xa04a5e),
        rgb(0x8a3a50));
    drawDunes(
        canvas, [](double x) { return dune(x + 37, 168, 16, 150, 58); }, rgb(0xe88440),
        rgb(0x7a3252), rgb(0x5a2040));
    // The first argument is 300 + 37, the shift of the dune just drawn, so the cactus follows that
    // crest, 16 rows down its face. The shift and the dune's numbers must change in both places.
    // The front dune comes later and can cover the foot.
    drawCactus(canvas, 300, dune(337, 168, 16, 150, 58) + 16, 26, rgb(0x2a1026));
    drawDunes(
        canvas, [](double x) { return dune(x + 80, 192, 22, 200, 59); }, rgb(0xd06a36),
        rgb(0x5a2040), rgb(0x3a1430));
    // Likewise 246 + 80 and, below, 40 + 80 match the shift of the front dune.
    drawCactus(canvas, 246, dune(326, 192, 22, 200, 59) + 4, 40, rgb(0x1a0818));
    drawCactus(canvas, 40, dune(120, 192, 22, 200, 59) + 4, 30, rgb(0x1a0818));
}
