// The KAPLIX logo. Each letter is a signed distance field (negative inside):
// its sign draws the letter at any resolution, which the bevel needs to find
// the true direction of every edge, on the diagonals and round the bowl of
// the P as much as on the straight strokes; outside, its value sets the width
// of the outline and the shadow.

#include "art/artwork/title_logo.h"

#include "art/artwork/title_canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double CAP_HEIGHT = 56;
constexpr double STROKE = 13;
constexpr double HALF_STROKE = STROKE / 2;
constexpr double LETTER_GAP = 6;
constexpr double LOGO_TOP = 56;

constexpr double BEVEL = 3.2;
constexpr double OUTLINE = 1.6;
constexpr int SHADOW_OFFSET = 3;
constexpr double HORIZON = 0.52;

double boxDistance(double x, double y, double left, double top, double right, double bottom) {
    double qx = std::abs(x - (left + right) / 2) - (right - left) / 2;
    double qy = std::abs(y - (top + bottom) / 2) - (bottom - top) / 2;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0);
}

double roundBoxDistance(double x, double y, double left, double top, double right, double bottom,
                        double radius) {
    return boxDistance(x, y, left + radius, top + radius, right - radius, bottom - radius) - radius;
}

// A straight stroke of the full stroke width between two points; letters let
// their diagonals run past their box, which then cuts the ends level.
double strokeDistance(double x, double y, double ax, double ay, double bx, double by) {
    double ux = bx - ax, uy = by - ay, px = x - ax, py = y - ay;
    double along = std::clamp((px * ux + py * uy) / (ux * ux + uy * uy), 0.0, 1.0);
    return std::hypot(px - along * ux, py - along * uy) - HALF_STROKE;
}

struct Letter {
    char name;
    double width;
};

constexpr Letter LETTERS[] = {{'K', 47}, {'A', 54}, {'P', 44}, {'L', 39}, {'I', 14}, {'X', 52}};

double letterShape(char name, double width, double x, double y) {
    const double w = width, h = CAP_HEIGHT, s = STROKE, r = HALF_STROKE;
    switch (name) {
    case 'K':
        return std::min({boxDistance(x, y, 0, 0, s, h),
                         strokeDistance(x, y, s - 4, h * 0.68, w - r, -r),
                         strokeDistance(x, y, s + 5, h * 0.38, w - r, h + r)});
    case 'A':
        return std::min({strokeDistance(x, y, w / 2 - 1, -r, r - 1, h + r),
                         strokeDistance(x, y, w / 2 + 1, -r, w - r + 1, h + r),
                         boxDistance(x, y, 12, h * 0.6, w - 12, h * 0.6 + s * 0.85)});
    case 'P': {
        double bowlBottom = h * 0.62, wall = s * 0.9;
        double bowl = std::max(roundBoxDistance(x, y, 0, 0, w, bowlBottom, 15),
                               -roundBoxDistance(x, y, s, wall, w - s, bowlBottom - wall, 4));
        return std::min(boxDistance(x, y, 0, 0, s, h), bowl);
    }
    case 'L':
        return std::min(boxDistance(x, y, 0, 0, s, h), boxDistance(x, y, 0, h - s, w, h));
    case 'I':
        return boxDistance(x, y, 0, 0, w, h);
    default: // X
        return std::min(strokeDistance(x, y, r, -r, w - r, h + r),
                        strokeDistance(x, y, w - r, -r, r, h + r));
    }
}

double logoWidth() {
    double width = -LETTER_GAP;
    for (const Letter& letter : LETTERS)
        width += letter.width + LETTER_GAP;
    return width;
}

// The whole logo as one field in screen coordinates: each letter clipped to
// its own box, and the nearest letter decides.
double logoShape(double x, double y) {
    double left = (SCREEN_WIDTH - logoWidth()) / 2, nearest = 1e9;
    for (const Letter& letter : LETTERS) {
        double lx = x - left, ly = y - LOGO_TOP;
        double inBox = std::max(letterShape(letter.name, letter.width, lx, ly),
                                boxDistance(lx, ly, 0, 0, letter.width, CAP_HEIGHT));
        nearest = std::min(nearest, inBox);
        left += letter.width + LETTER_GAP;
    }
    return nearest;
}

// Polished metal mirrors the sky, brightening down towards the horizon, then
// the dark horizon just below the middle, then the ground, which lightens
// towards the foot. All letters share it, so the horizon runs straight
// through the logo.
double faceGrey(double y) {
    double t = (y - LOGO_TOP) / CAP_HEIGHT;
    if (t < HORIZON)
        return 5.0 - 4.8 * std::pow(t / HORIZON, 1.5);
    if (t < HORIZON + 0.05)
        return 10;
    return 8.5 - 5.0 * std::pow((t - HORIZON - 0.05) / (0.95 - HORIZON), 0.8);
}

// The depth of a point inside the logo and the way out of it, found on a
// finer grid of the logo's inside. Where strokes overlap, as in the K and the
// X, the fields of the strokes alone would put false edges inside the letter.
class Depths {
  public:
    static constexpr int FINE = 4;
    static constexpr double REACH = BEVEL + 1;

    Depths(int top, int bottom) : top_(top), rows_(FINE * (bottom - top + 1)) {
        inside_.resize(static_cast<size_t>(COLUMNS) * rows_);
        for (int row = 0; row < rows_; row++)
            for (int column = 0; column < COLUMNS; column++)
                inside_[COLUMNS * row + column] =
                    logoShape((column + 0.5) / FINE, top_ + (row + 0.5) / FINE) < 0;
    }

    // Outward direction and depth, the depth at most REACH.
    void measure(double x, double y, double& depth, double& outX, double& outY) const {
        depth = REACH, outX = 0, outY = 0;
        int reach = static_cast<int>(REACH * FINE) + 1;
        int centreColumn = static_cast<int>(x * FINE),
            centreRow = static_cast<int>((y - top_) * FINE);
        for (int row = centreRow - reach; row <= centreRow + reach; row++)
            for (int column = centreColumn - reach; column <= centreColumn + reach; column++) {
                if (row >= 0 && row < rows_ && column >= 0 && column < COLUMNS &&
                    inside_[COLUMNS * row + column])
                    continue;
                double dx = (column + 0.5) / FINE - x, dy = top_ + (row + 0.5) / FINE - y;
                double distance = std::hypot(dx, dy);
                if (distance < depth)
                    depth = distance, outX = dx / distance, outY = dy / distance;
            }
    }

  private:
    static constexpr int COLUMNS = FINE * SCREEN_WIDTH;
    int top_, rows_;
    std::vector<uint8_t> inside_;
};

// The bevel faces the light from the upper left: edges turned towards it
// shine, edges turned away fall into the darkest grey.
double bevelGrey(double outX, double outY) {
    double facing = -0.6 * outX - 0.8 * outY;
    return 5 - 6.5 * facing;
}

} // namespace

void paintTitleLogo(uint8_t* pixels) {
    int top = static_cast<int>(LOGO_TOP - OUTLINE - 1);
    int bottom = static_cast<int>(LOGO_TOP + CAP_HEIGHT + OUTLINE + 1) + SHADOW_OFFSET;
    const Depths depths(top, bottom);
    for (int y = top; y <= bottom; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            double cx = x + 0.5, cy = y + 0.5;
            double distance = logoShape(cx, cy);
            uint8_t& pixel = pixels[SCREEN_WIDTH * y + x];
            // Every other pixel of the shadow stays background, so the rings
            // still run on beneath it.
            if (distance >= OUTLINE) {
                if (logoShape(cx - SHADOW_OFFSET, cy - SHADOW_OFFSET) < OUTLINE && (x + y) % 2 == 0)
                    pixel = TITLE_BLACK;
                continue;
            }
            if (distance >= 0) {
                pixel = TITLE_BLACK;
                continue;
            }
            double depth, outX, outY;
            depths.measure(cx, cy, depth, outX, outY);
            pixel = ditheredGrey(depth < BEVEL ? bevelGrey(outX, outY) : faceGrey(cy), x, y);
        }
}
