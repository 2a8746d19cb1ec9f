// The last levels leave the ground: planets lit by a far sun, then a spiral
// galaxy among glowing clouds of gas.

#include "art/pictures/canvas.h"
#include "art/pictures/themes.h"

#include <cmath>

namespace {

// The sun is far off to the upper left.
constexpr double SUN_DIRECTION[3] = {-0.75, -0.35, 0.55};
constexpr double GIANT_X = 278, GIANT_Y = 76, GIANT_RADIUS = 32;
// The tilt is in radians. The flattening squeezes the ring's short axis to 0.3 of its long one, as
// a circle looks when seen at a slant.
constexpr double RING_TILT = -0.38, RING_FLATTEN = 0.3;
// In planet radii: with a radius of 32 the ring reaches from about 42 to 69 pixels along its long
// axis.
constexpr double RING_INNER = 1.3, RING_OUTER = 2.15;

// Takes up three seeds, seed to seed + 2, so that the wisps and the two sets of stars do not
// repeat each other's pattern.
void drawSpace(Canvas& canvas, Colour top, Colour bottom, Colour wisps, uint32_t seed) {
    const Colour STOPS[] = {top, bottom};
    fillSky(canvas, STOPS, 2, 0, SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            double n = fractalNoise(x / 70.0, y / 50.0, 5, seed);
            canvas.add(x, y, wisps * smoothstep(0.45, 0.8, n));
        }
    drawStars(canvas, 4, 0.55, SCREEN_HEIGHT + 40, seed + 1);
    drawStars(canvas, 13, 1.0, SCREEN_HEIGHT + 40, seed + 2);
}

// The bodies all take their light through here, so they agree on where the sun stands. The giant
// and the moons pass half a pixel more than their radius, which keeps edge pixels whose centres
// lie just outside the disc on the sphere.
double lightOn(double dx, double dy, double radius) {
    return sphereLight(dx, dy, radius, SUN_DIRECTION[0], SUN_DIRECTION[1], SUN_DIRECTION[2]);
}

// Where the ring plane passes the pixel: the distance from the planet's
// centre in radii, and whether that part of the ring is nearer than the
// planet.
struct RingPoint {
    double distance;
    bool front;
};

// Turns the pixel back by the tilt and stretches the short axis, so that the ellipse on screen
// becomes a circle whose radius can be measured. A pixel 15 away along the short axis gives v = 50
// and a distance of about 1.56, inside the ring. Positive v, the lower half on screen, counts as
// the near side.
RingPoint ringAt(double dx, double dy) {
    double c = cosine(RING_TILT), s = sine(RING_TILT);
    double u = dx * c + dy * s, v = (dy * c - dx * s) / RING_FLATTEN;
    return {std::sqrt(u * u + v * v) / GIANT_RADIUS, v > 0};
}

Colour ringColour(double distance, double& density) {
    double bands = fractalNoise(distance * 14, 0.5, 3, 181);
    // Cuts a dark gap at 1.75 radii, empty for about 0.4 pixel either side and closed again after
    // one.
    double gap = smoothstep(0.012, 0.03, std::fabs(distance - 1.75));
    density = smoothstep(RING_INNER, RING_INNER + 0.08, distance) *
              smoothstep(RING_OUTER, RING_OUTER - 0.1, distance) * gap * (0.35 + 0.65 * bands);
    return mix(rgb(0x8a7060), rgb(0xf0dcb8), bands);
}

void drawGiant(Canvas& canvas) {
    const Colour BELTS[] = {rgb(0x9a6a44), rgb(0xd8b07a), rgb(0xf4e4be)};
    addGlow(canvas, GIANT_X, GIANT_Y, 40, rgb(0x0c0a10));
    // The ring reaches no further left than about column 209, so this box holds all of it.
    for (int y = 0; y < 170; y++)
        for (int x = 180; x < SCREEN_WIDTH; x++) {
            double dx = x + 0.5 - GIANT_X, dy = y + 0.5 - GIANT_Y;
            double inside = edgeCoverage(GIANT_RADIUS - std::sqrt(dx * dx + dy * dy));
            RingPoint ring = ringAt(dx, dy);
            double density = 0;
            Colour rc = ringColour(ring.distance, density);
            // The planet's shadow falls across the ring behind it, away from the sun.
            double shade = ring.front || dx < 0 ? 1 : 0.25;
            // The order for each pixel is far ring, planet, near ring. Scaling by 1 - inside hides
            // the far ring behind the disc and still lets it show through the soft edge.
            if (!ring.front)
                canvas.blend(x, y, rc * shade, density * (1 - inside));
            if (inside > 0) {
                double light = lightOn(dx, dy, GIANT_RADIUS + 0.5);
                // The same turn as in ringAt, without the stretch, so the belts run parallel to
                // the ring.
                double latitude = (dy * cosine(RING_TILT) - dx * sine(RING_TILT)) / GIANT_RADIUS;
                double swirl = fractalNoise(x / 9.0, y / 3.0, 3, 182);
                double band = 0.5 + 0.4 * sine(latitude * 15 + swirl * 2.5);
                Colour surface = gradient(BELTS, 3, band);
                double lit = smoothstep(-0.08, 0.45, light);
                canvas.blend(x, y, mix(rgb(0x08070c), surface, lit), inside);
            }
            if (ring.front)
                canvas.blend(x, y, rc, density);
        }
}

void drawMoon(Canvas& canvas, double cx, double cy, double radius) {
    for (int y = static_cast<int>(cy - radius - 1); y <= cy + radius + 1; y++)
        for (int x = static_cast<int>(cx - radius - 1); x <= cx + radius + 1; x++) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            double inside = edgeCoverage(radius - std::sqrt(dx * dx + dy * dy));
            if (inside <= 0)
                continue;
            // The noise is taken at screen positions, so the two moons show different craters
            // despite the shared seed.
            double craters = smoothstep(0.5, 0.75, fractalNoise(x / 3.0, y / 3.0, 2, 183));
            Colour surface = mix(rgb(0xb8b4ac), rgb(0x6a6660), craters);
            double lit = smoothstep(-0.1, 0.4, lightOn(dx, dy, radius + 0.5));
            canvas.blend(x, y, mix(rgb(0x060608), surface, lit), inside);
        }
}

// A blue world seen from close by: its curved horizon low at the left, with
// seas, clouds and a glowing rim of air.
void drawHomeWorld(Canvas& canvas) {
    // The centre lies far down, so only the cap shows: the horizon peaks at row 150, above column
    // 30. The loop starts 20 rows higher to leave room for the glow of the air.
    constexpr double CX = 30, CY = 290, RADIUS = 140;
    for (int y = 130; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < 120; x++) {
            double dx = x + 0.5 - CX, dy = y + 0.5 - CY, d = std::sqrt(dx * dx + dy * dy);
            double air = exponential(-std::fabs(d - RADIUS) / 2.5) * smoothstep(-60, 40, -dx);
            // The air is added before the surface is blended, so inside the disc the ground covers
            // it and the glow remains outside the rim.
            canvas.add(x, y, rgb(0x3a8ae0) * (0.8 * air));
            double inside = edgeCoverage(RADIUS - d);
            if (inside <= 0)
                continue;
            // The narrow range makes sharp coastlines; the wider one for the clouds gives them
            // soft edges.
            double land = smoothstep(0.6, 0.64, fractalNoise(x / 22.0, y / 10.0, 4, 184));
            double cloud =
                smoothstep(0.5, 0.75, fractalNoise(x / 14.0 + y / 30.0, y / 6.0, 4, 185));
            Colour surface = mix(rgb(0x1a4a9a), rgb(0x3a7a4a), land);
            surface = mix(surface, rgb(0xf0f4ff), cloud);
            double lit = smoothstep(-0.2, 0.6, lightOn(dx, dy, RADIUS));
            canvas.blend(x, y, mix(rgb(0x04060e), surface, lit), inside);
        }
}

} // namespace

void paintPlanets(Canvas& canvas) {
    drawSpace(canvas, rgb(0x02030a), rgb(0x080c20), rgb(0x1a1430), 191);
    drawGiant(canvas);
    drawMoon(canvas, 238, 150, 8);
    drawMoon(canvas, 300, 178, 4);
    drawHomeWorld(canvas);
}

namespace {

constexpr double GALAXY_X = 268, GALAXY_Y = 70, GALAXY_TILT = 0.45, GALAXY_FLATTEN = 0.5;
constexpr double ARM_WINDING = 2.4;

void drawNebula(Canvas& canvas) {
    const Colour GASES[] = {rgb(0x1890b0), rgb(0x3040c8), rgb(0xc02c90), rgb(0xff7050)};
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            // The clouds are bent by another noise, so they swirl rather than blot.
            double wx = x / 55.0 + 1.5 * fractalNoise(x / 80.0, y / 80.0, 3, 201);
            // The offset of 7 and the other seed make this shift independent of wx; with equal
            // shifts the clouds would only be pushed along the diagonal.
            double wy = y / 55.0 + 1.5 * fractalNoise(x / 80.0 + 7, y / 80.0, 3, 202);
            double gas = fractalNoise(wx, wy, 5, 203);
            double hue = fractalNoise(wx * 0.6, wy * 0.6, 3, 204);
            double dust = smoothstep(0.55, 0.7, fractalNoise(wx * 1.7, wy * 1.7, 4, 205));
            Colour colour = gradient(GASES, 4, smoothstep(0.3, 0.7, hue));
            double amount = smoothstep(0.4, 0.78, gas) * (1 - 0.8 * dust);
            canvas.add(x, y, colour * (0.6 * amount));
        }
}

void drawGalaxy(Canvas& canvas) {
    double c = cosine(GALAXY_TILT), s = sine(GALAXY_TILT);
    for (int y = 0; y < 170; y++)
        for (int x = 150; x < SCREEN_WIDTH; x++) {
            double dx = x + 0.5 - GALAXY_X, dy = y + 0.5 - GALAXY_Y;
            // Undoes tilt and flattening as ringAt does, so r and the angle are measured in the
            // plane of the disc.
            double u = dx * c + dy * s, v = (dy * c - dx * s) / GALAXY_FLATTEN;
            double r = std::sqrt(u * u + v * v);
            // Constant along a logarithmic spiral, because the angle of an arm grows with the
            // logarithm of its radius. Adding 2 keeps the logarithm finite at the centre.
            double phase = angleOf(v, u) - ARM_WINDING * logarithm(r + 2);
            // Doubling the phase puts two peaks in each turn, hence two arms. The cube below
            // narrows them: a value of 0.5 falls to 0.125, while 1 stays 1.
            double arm = 0.5 + 0.5 * cosine(2 * phase);
            arm = arm * arm * arm;
            double clumps = 0.5 + fractalNoise(u / 4.0, v / 4.0, 3, 206);
            double disk = exponential(-r / 28) * (0.1 + 0.9 * arm * clumps);
            double core = exponential(-r / 6);
            Colour light = rgb(0x90b0ff) * (1.1 * disk) + rgb(0xfff0c8) * (1.2 * core);
            // Young stars gather in pink knots along the arms.
            if (arm > 0.6 && hashUnit(x, y, 207) < 0.05 * exponential(-r / 30))
                light = light + rgb(0xff80c0) * 0.6;
            canvas.add(x, y, light);
        }
}

// A few near stars, bright enough to throw long spikes of light.
void drawBrightStars(Canvas& canvas) {
    // Column, row and brightness; the last also sets the size of the spikes, 11 pixels long for 1
    // and 5 for 0.5.
    const double STARS[][3] = {{236, 140, 1},  {300, 122, 0.7}, {52, 170, 0.9},
                               {18, 128, 0.6}, {306, 18, 0.6},  {84, 190, 0.5}};
    for (const auto& star : STARS) {
        addGlow(canvas, star[0], star[1], 1.6, rgb(0xa0b8ff) * star[2]);
        // Starting at 1 keeps the four spikes from all adding to the middle pixel, and avoids a
        // division by zero in fade.
        for (int d = 1; d < 12 * star[2]; d++) {
            double fade = star[2] * 0.7 / d;
            Colour spike = rgb(0xd0e0ff) * fade;
            canvas.add(static_cast<int>(star[0]) + d, static_cast<int>(star[1]), spike);
            canvas.add(static_cast<int>(star[0]) - d, static_cast<int>(star[1]), spike);
            canvas.add(static_cast<int>(star[0]), static_cast<int>(star[1]) + d, spike);
            canvas.add(static_cast<int>(star[0]), static_cast<int>(star[1]) - d, spike);
        }
    }
}

} // namespace

void paintGalaxy(Canvas& canvas) {
    // Fills the whole sky, so it must come first; the nebula, galaxy and stars then add their
    // light to it.
    drawSpace(canvas, rgb(0x04020a), rgb(0x0a0418), rgb(0x0a0614), 211);
    drawNebula(canvas);
    drawGalaxy(canvas);
    drawBrightStars(canvas);
}
