// The cold and wet levels: the deep ocean under shafts of light, and the
// northern lights over a frozen sea.

#include "art/pictures/canvas.h"
#include "art/pictures/themes.h"

#include <cmath>

namespace {

// The sun stands above the surface, up and right of the well, so that its
// shafts fan out across the free water there.
constexpr double LIGHT_X = 230, LIGHT_Y = -90;
// The sand is raised from this row and the kelp is rooted four rows below it, so both move
// together.
constexpr double SEABED = 184;

void drawLightShafts(Canvas& canvas) {
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            // The arguments are swapped against the usual order, so the angle is 0 straight down.
            // Every pixel lies at least 90 rows below the light, which keeps the angle away from
            // the jump at half a turn, where a seam would show in the noise.
            double angle = angleOf(x - LIGHT_X, y - LIGHT_Y);
            double shaft = smoothstep(0.5, 0.85, fractalNoise(angle * 30, 0.5, 3, 61));
            // Applied twice below, so the light dies off quickly: halfway, at row 85, a quarter is
            // left.
            double fadeDown = 1 - smoothstep(0, 170, y);
            canvas.add(x, y, rgb(0x58c8d8) * (0.4 * shaft * fadeDown * fadeDown));
        }
}

void drawSurface(Canvas& canvas) {
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            double wave = sine(x / 9.0 + sine(x / 23.0) * 2 + y * 0.7) * 0.5 + 0.5;
            double shimmer = smoothstep(0.6, 1, wave) * (1 - y / 10.0);
            canvas.add(x, y, rgb(0xa0f0ff) * (0.5 * shimmer));
        }
}

void drawSnow(Canvas& canvas) {
    // About 4 pixels in 1000 get a flake. Its brightness needs the second seed, since the first
    // hash is below 0.004 wherever a flake is drawn and would make them all look alike.
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++)
            if (hashUnit(x, y, 62) < 0.004)
                canvas.add(x, y, rgb(0x80b0c0) * (0.2 + 0.4 * hashUnit(x, y, 63)));
}

void drawBubble(Canvas& canvas, double cx, double cy, double radius) {
    for (int y = static_cast<int>(cy - radius - 1); y <= cy + radius + 1; y++)
        for (int x = static_cast<int>(cx - radius - 1); x <= cx + radius + 1; x++) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
            // Largest where d is half a pixel inside the radius and falling off to both sides,
            // which leaves a thin ring and an empty middle.
            double rim = edgeCoverage(0.7 - std::fabs(d - radius + 0.5));
            canvas.blend(x, y, rgb(0x9ee8f4), rim * 0.7);
        }
    canvas.add(static_cast<int>(cx - radius * 0.4), static_cast<int>(cy - radius * 0.4),
               rgb(0x80a0a0));
}

void drawFish(Canvas& canvas, double cx, double cy, double length, Colour colour) {
    for (int y = static_cast<int>(cy - length); y <= cy + length; y++)
        for (int x = static_cast<int>(cx - length); x <= cx + length * 1.2; x++) {
            double dx = (x + 0.5 - cx) / length, dy = (y + 0.5 - cy) / length;
            // Positive inside an ellipse with a half-length of 1 and a half-height of about 0.45,
            // in units of length. The nose points left and the tail opens to the right.
            double body = 1 - (dx * dx + dy * dy * 5);
            double tail = dx > 0.75 && dx < 1.3 && std::fabs(dy) < (dx - 0.7) * 1.1 ? 1 : 0;
            // Scaling by half the length makes the edge about one pixel wide at the nose, whatever
            // the size of the fish.
            canvas.blend(x, y, colour, clamp01(body * length * 0.5 + 0.5) + tail);
        }
}

void drawKelp(Canvas& canvas, double root, double height, double sway, uint32_t seed) {
    const Colour KELP = rgb(0x0a2e2c);
    for (int y = static_cast<int>(SEABED + 4 - height); y < SEABED + 4; y++) {
        double up = SEABED + 4 - y;
        // The factor up / height holds the root still and lets the tip swing by the full sway.
        double x = root + sway * sine(up / 16 + seed) * up / height;
        double width = 1.1 + 0.6 * (1 - up / height);
        for (int px = static_cast<int>(x - 4); px <= x + 4; px++)
            canvas.blend(px, y, KELP, edgeCoverage(width - std::fabs(px + 0.5 - x)));
        // Leaves on alternate sides every few rows.
        double leaf = std::fmod(up + seed * 3, 9.0);
        // Leaves grow in 4 of every 9 rows and not in the lowest six. The next line takes the side
        // from the number of the nine-row stretch: with up + seed * 3 at 10 it is stretch 1 and
        // the left, at 20 stretch 2 and the right.
        if (leaf < 4 && up > 6) {
            double side = std::fmod(std::floor((up + seed * 3) / 9), 2) == 0 ? 1 : -1;
            for (int i = 1; i <= 4; i++)
                canvas.blend(static_cast<int>(x + side * (i + 0.5)),
                             static_cast<int>(y - i * 0.6 + leaf * 0.3), KELP, 0.9);
        }
    }
}

} // namespace

void paintDeepOcean(Canvas& canvas) {
    const Colour WATER[] = {rgb(0x2c9cba), rgb(0x15668a), rgb(0x0c3a64), rgb(0x061c3c),
                            rgb(0x030c22)};
    fillSky(canvas, WATER, 5, 0, SCREEN_HEIGHT);
    drawLightShafts(canvas);
    drawSurface(canvas);
    drawSnow(canvas);
    for (int i = 0; i < 26; i++) {
        double x = 240 + 70 * hashUnit(i, 0, 64), y = 62 + 52 * hashUnit(i, 1, 64);
        // One value sets both size and shade, so the larger fish of the shoal are also the darker
        // ones.
        double depth = hashUnit(i, 2, 64);
        drawFish(canvas, x, y, 3 + 2 * depth, mix(rgb(0x1a5a78), rgb(0x08203a), depth));
    }
    for (int i = 0; i < 5; i++) {
        double x = 20 + 70 * hashUnit(i, 3, 64), y = 125 + 12 * i;
        drawFish(canvas, x, y, 3 + 2 * hashUnit(i, 4, 64), rgb(0x0e3450));
    }
    // Comes after the fish and before the kelp and bubbles, so the sand can hide a low fish but
    // not the plants.
    fillBelow(
        canvas,
        [](double x) {
            return SEABED - 8 * ridgeLine(x, 30, 3, 65) - 14 * ridgeLine(x, 90, 2, 66);
        },
        [](int x, int y, double depth) {
            double ripple = smoothstep(0.6, 0.9, fractalNoise(x / 6.0, y / 3.0, 2, 67));
            Colour sand = mix(rgb(0x2e5a6a), rgb(0x0c2a3a), smoothstep(0, 14, depth));
            return sand + rgb(0x204850) * (ripple * (1 - smoothstep(0, 10, depth)));
        });
    // The roots leave the middle between 78 and 228 open. The loop below counts to 9 and must
    // match this list.
    const double KELP_ROOTS[] = {12, 34, 52, 78, 228, 252, 268, 296, 312};
    for (int i = 0; i < 9; i++)
        drawKelp(canvas, KELP_ROOTS[i], 40 + 60 * hashUnit(i, 5, 68), 5 + 5 * hashUnit(i, 6, 68),
                 i);
    for (int i = 0; i < 16; i++) {
        double t = hashUnit(i, 7, 69);
        // The bubbles form a column that climbs about 10 rows at each step; t makes the larger
        // ones sit a little higher.
        drawBubble(canvas, 284 + 6 * sine(i * 1.7) + 2 * t, 176 - i * 10.5 - 4 * t, 1.2 + 1.4 * t);
    }
}

namespace {

constexpr int ICE_HORIZON = 150;

// A curtain of light hanging from a wavy lower edge, streaked upwards, green
// at the foot and violet at the top.
void drawAuroraCurtain(Canvas& canvas, double base, double wave, double strength, uint32_t seed) {
    for (int y = 0; y < ICE_HORIZON; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            double edge = base + wave * sine(x / 55.0 + seed) + 14 * ridgeLine(x, 40, 3, seed);
            double above = edge - y;
            // Below the edge the light dies within a few rows, while above it rise fades it ten
            // times more slowly. Each factor is 1 on the other's side, so the two meet at the edge
            // without a step.
            double foot = above < 0 ? exponential(above / 2.5) : 1;
            double rise = exponential(-(above > 0 ? above : 0) / 26);
            // The noise changes quickly across and very slowly down, which draws it out into
            // upright streaks.
            double streaks = 0.35 + 0.65 * fractalNoise(x / 2.5, y / 60.0, 2, seed + 1);
            double fold = 0.55 + 0.45 * sine(x / 17.0 + 3 * ridgeLine(x, 25, 2, seed + 2));
            double glow = foot * rise * streaks * fold * strength;
            // Both branches give the same blue-green at 22 rows above the edge, so no line shows
            // where they meet. Full violet is reached at 52.
            Colour colour = above < 22
                                ? mix(rgb(0x50ff98), rgb(0x20c8b0), above / 22)
                                : mix(rgb(0x20c8b0), rgb(0x9040d0), clamp01((above - 22) / 30));
            canvas.add(x, y, colour * glow);
        }
}

void drawIce(Canvas& canvas) {
    // The sea mirrors the sky, rippled and dimmed.
    for (int y = ICE_HORIZON; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            double below = y - ICE_HORIZON;
            // The ripple grows with the distance from the horizon, up to 3 pixels at 50 rows below
            // it.
            int mx = x + static_cast<int>(3 * sine(y * 1.3 + x / 30.0) * below / 50);
            // Row 150 copies row 149 and row 160 copies row 133. The source is above the horizon,
            // so it is never a row this loop has overwritten; from 94 rows down it would pass the
            // top and is held at row 0.
            int my = ICE_HORIZON - 1 - static_cast<int>(below * 1.6);
            mx = mx < 0 ? 0 : mx >= SCREEN_WIDTH ? SCREEN_WIDTH - 1 : mx;
            my = my < 0 ? 0 : my;
            canvas.pixels[y][x] = mix(canvas.pixels[my][mx] * 0.75, rgb(0x0a2030), 0.2);
        }
    // Low icy hills on the far shore, their faces towards the aurora lit.
    auto shore = [](double x) {
        // Multiplying two ridge lines raises hills only where both are high and leaves low shore
        // between them.
        return ICE_HORIZON + 0.5 - 4 - 12 * ridgeLine(x, 45, 3, 71) * ridgeLine(x + 90, 70, 2, 72);
    };
    fillBelow(canvas, shore, [&](int x, int, double depth) {
        double slope = shore(x + 1.5) - shore(x - 0.5);
        Colour face = mix(rgb(0x2a5a70), rgb(0x7ad0c8), smoothstep(0.4, -0.4, slope));
        return mix(face, rgb(0x0e2a3a), smoothstep(0, 10, depth));
    });
    // Floes near the viewer: flat plates with a dark edge of thickness under
    // their front rims.
    auto floe = [](int x, int y) {
        // The threshold falls from 0.57 at the horizon to 0.51 fifty rows below, so the ice grows
        // denser towards the viewer. Scaling x and y so differently keeps the plates wide and
        // flat.
        return fractalNoise(x / 50.0, y / 7.0, 3, 74) > 0.57 - 0.06 * (y - ICE_HORIZON) / 50.0;
    };
    for (int y = ICE_HORIZON + 10; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            double near = smoothstep(ICE_HORIZON, SCREEN_HEIGHT, y);
            if (floe(x, y)) {
                double frost = fractalNoise(x / 14.0, y / 4.0, 2, 75);
                Colour ice = mix(rgb(0x5a90a8), rgb(0xa8e0e8), frost);
                canvas.pixels[y][x] = mix(ice, rgb(0x3a6a88), near * 0.35);
            } else if (floe(x, y - 1) || floe(x, y - 2)) {
                // Reached for open water with ice one or two rows above, which gives the plate a
                // front two pixels thick. The test repeats the noise instead of reading pixels, so
                // colours already painted do not matter.
                canvas.pixels[y][x] = rgb(0x1c4460);
            }
        }
}

} // namespace

void paintAuroraIce(Canvas& canvas) {
    const Colour SKY[] = {rgb(0x010410), rgb(0x031024), rgb(0x06223a), rgb(0x0e3a4c)};
    fillSky(canvas, SKY, 4, 0, ICE_HORIZON);
    drawStars(canvas, 6, 0.9, ICE_HORIZON, 76);
    drawAuroraCurtain(canvas, 92, 16, 1.1, 77);
    drawAuroraCurtain(canvas, 58, 12, 0.7, 78);
    // Must follow the stars and both curtains, because the mirror copies whatever stands above the
    // horizon by then.
    drawIce(canvas);
}
