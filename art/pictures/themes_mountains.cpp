// The levels among trees and peaks: a pine forest in the morning mist, and
// snowy mountains at dawn.

#include "art/pictures/canvas.h"
#include "art/pictures/themes.h"

#include <cmath>

namespace {

// The glow, the disc and the rays all use this point, so the shafts keep pointing at the sun when
// it is moved.
constexpr double FOREST_SUN_X = 262, FOREST_SUN_Y = 46;
constexpr int FOREST_LAYERS = 5;

void drawSunThroughMist(Canvas& canvas) {
    addGlow(canvas, FOREST_SUN_X, FOREST_SUN_Y, 40, rgb(0x3a3018));
    addGlow(canvas, FOREST_SUN_X, FOREST_SUN_Y, 9, rgb(0x787050));
    drawDisc(canvas, FOREST_SUN_X, FOREST_SUN_Y, 7, rgb(0xfffae8), 0.8);
}

void drawSunRays(Canvas& canvas) {
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            double dx = x - FOREST_SUN_X, dy = y - FOREST_SUN_Y;
            if (dy < 0)
                continue;
            // The noise is sampled by angle alone, its second coordinate fixed, so all pixels on a
            // line from the sun get the same strength and form a straight shaft.
            double ray = smoothstep(0.5, 0.85, fractalNoise(angleOf(dy, dx) * 14, 0.5, 3, 81));
            double reach = 1 - smoothstep(0, 190, std::sqrt(dx * dx + dy * dy));
            canvas.add(x, y, rgb(0x38362a) * (ray * reach * smoothstep(60, 140, y)));
        }
}

// A row of firs on a gentle slope; the later layers stand nearer, larger
// and darker.
void drawForestLayer(Canvas& canvas, int layer, Colour colour) {
    // The ground line drops from 106 for layer 0 to 182 for layer 4, while the typical fir grows
    // from 14 to 54.
    double base = 106 + 19 * layer, size = 14 + 10 * layer;
    uint32_t seed = 90 + layer;
    auto ground = [&](double x) { return base + 6 * ridgeLine(x, 60, 2, seed); };
    fillBelow(canvas, ground, [&](int, int, double) { return colour; });
    // The step is taken at the end of the body and scales with the firs: about 2.5 to 6.7 pixels
    // in the farthest layer, 9.7 to 26 in the nearest. Starting and ending 10 pixels off screen
    // lets trees overlap its edges.
    for (double x = -10; x < SCREEN_WIDTH + 10;) {
        int i = static_cast<int>(x);
        double height = size * (0.7 + 0.6 * hashUnit(i, layer, seed));
        // The foot is sunk two rows into the ground so that no gap shows on a slope.
        drawFir(canvas, x, ground(x) + 2, height, colour, hash(i, layer, seed));
        x += size * (0.18 + 0.3 * hashUnit(i, layer + 7, seed));
    }
}

} // namespace

void paintMistyForest(Canvas& canvas) {
    const Colour SKY[] = {rgb(0x3c5a66), rgb(0x6e8e90), rgb(0xaec4b8), rgb(0xdce6d4)};
    fillSky(canvas, SKY, 4, 0, 130);
    drawSunThroughMist(canvas);
    const Colour FOG = rgb(0xc8d8c8);
    for (int layer = 0; layer < FOREST_LAYERS; layer++) {
        // Runs from 0 to 1, so there must be at least two layers. Its square gives 0, 0.06, 0.25,
        // 0.56 and 1, which keeps the middle layers pale and saves the dark for the front.
        double nearness = static_cast<double>(layer) / (FOREST_LAYERS - 1);
        Colour colour = mix(rgb(0x88a49c), rgb(0x08140f), nearness * nearness);
        drawForestLayer(canvas, layer, colour);
        if (layer < FOREST_LAYERS - 1)
            addMist(canvas, 100 + 19 * layer, 130 + 19 * layer, FOG, 0.55 - 0.08 * layer,
                    100 + layer);
        // The shafts fall through the mist between the far trees and the near.
        if (layer == FOREST_LAYERS - 3)
            drawSunRays(canvas);
    }
}

namespace {

constexpr double DAWN_SUN_X = 258, DAWN_SUN_Y = 104;

// A mountain range: sharp peaks, faces towards the rising sun (right) warm,
// the rest in cold shade, snow on the heights and streaked down the faces.
void drawRange(Canvas& canvas, double base, double height, double scale, uint32_t seed, Colour rock,
               Colour shade, double snowLine) {
    auto ridge = [&](double x) { return base - height * peakLine(x, scale, seed); };
    fillBelow(canvas, ridge, [&](int x, int y, double depth) {
        double spread = 1 + depth * 0.8;
        // Rows count downwards, so a positive slope means the ground falls to the right and faces
        // the sun. The sample widens with depth, from one pixel each way at the crest to nine at
        // depth 10, which smooths small facets into broad faces further down.
        double slope = ridge(x + 0.5 + spread) - ridge(x + 0.5 - spread);
        double lit = smoothstep(-0.15, 0.15, slope / spread);
        double streak = fractalNoise(x / 3.0 + depth / 5.0, depth / 14.0, 3, seed + 1);
        // Height above the snow line adds to the noise. At the line itself a streak of 0.05
        // already gives full snow; 15 rows lower the streak must reach 0.55 by itself, so the
        // cover breaks into patches.
        double snow = smoothstep(0.35, 0.55, streak + 0.5 - (y - snowLine) / 30.0);
        Colour snowColour = mix(rgb(0x7a78b8), rgb(0xffd8c8), lit);
        Colour rockColour = mix(shade, rock, lit * 0.8);
        double haze = smoothstep(0, 50, depth) * 0.3;
        return mix(mix(rockColour, snowColour, snow), rgb(0x6a5a90), haze);
    });
}

} // namespace

void paintSnowyDawn(Canvas& canvas) {
    const Colour SKY[] = {rgb(0x121a46), rgb(0x34387a), rgb(0x8a5890), rgb(0xe8868a),
                          rgb(0xffc890)};
    fillSky(canvas, SKY, 5, 0, 120);
    drawStars(canvas, 8, 0.7, 60, 111);
    addGlow(canvas, DAWN_SUN_X, DAWN_SUN_Y, 36, rgb(0x503828));
    drawRange(canvas, 118, 64, 60, 112, rgb(0xb07a90), rgb(0x4a4680), 80);
    addMist(canvas, 100, 130, rgb(0xe8a0a0), 0.35, 113);
    drawRange(canvas, 150, 52, 45, 114, rgb(0x8a5a78), rgb(0x2a2a5c), 120);
    addMist(canvas, 140, 165, rgb(0xa088b0), 0.3, 115);
    // The fill, the slope shading and the feet of the firs all use this curve, so the trees stay
    // on the snow.
    auto field = [](double x) { return 176 - 10 * ridgeLine(x, 80, 2, 116); };
    fillBelow(canvas, field, [&](int x, int, double depth) {
        double slope = field(x + 2.5) - field(x - 1.5);
        Colour snow = mix(rgb(0x8a90d0), rgb(0xf8e0e8), smoothstep(-1, 1, slope));
        return mix(snow, rgb(0x5a64a8), smoothstep(0, 24, depth));
    });
    // The gap between 88 and 226 leaves the middle of the picture free of firs. The loop below
    // counts to 11 and must match this list.
    const double FIRS[] = {8, 18, 34, 62, 88, 226, 240, 256, 290, 304, 316};
    for (int i = 0; i < 11; i++) {
        double x = FIRS[i];
        drawFir(canvas, x, field(x) + 3, 16 + 18 * hashUnit(i, 0, 117), rgb(0x0c1a2a), 118 + i);
    }
}
