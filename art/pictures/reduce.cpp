// The backdrop's true colours brought down to the entries left free: a
// median cut of the colours the backdrop shows, refined by a few rounds of
// k-means, then error diffusion so that gradients stay smooth. Ties are broken
// by pixel position, so the result depends on nothing but the canvas.

#include "art/pictures/screen.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int ENTRIES = PALETTE_ENTRIES - FIRST_BACKDROP_ENTRY;
constexpr int REFINEMENTS = 6;
// The eye tells greens apart best and blues worst.
constexpr double WEIGHTS[3] = {3, 4, 2};
// How far diffused error may carry a pixel past the scale, so that one
// bright star cannot spread far into the dark around it.
constexpr double OVERSHOOT = 6;

struct Sample {
    double c[3];
    int position;
};

struct Range {
    int begin, end;
};

double distance(const double* a, const double* b) {
    double sum = 0;
    for (int i = 0; i < 3; i++)
        sum += WEIGHTS[i] * (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

struct Spread {
    double error;
    int axis;
};

Spread spreadOf(const std::vector<Sample>& samples, Range r) {
    Spread best = {-1, 0};
    if (r.end - r.begin < 2)
        return best;
    best.error = 0;
    double widest = -1;
    for (int axis = 0; axis < 3; axis++) {
        double sum = 0, squares = 0;
        for (int i = r.begin; i < r.end; i++) {
            sum += samples[i].c[axis];
            squares += samples[i].c[axis] * samples[i].c[axis];
        }
        double variance = (squares - sum * sum / (r.end - r.begin)) * WEIGHTS[axis];
        best.error += variance;
        if (variance > widest) {
            widest = variance;
            best.axis = axis;
        }
    }
    return best;
}

// Splits the range with the largest error at the median of its widest axis
// until there are as many ranges as entries or nothing left to split.
std::vector<Range> medianCut(std::vector<Sample>& samples) {
    std::vector<Range> ranges = {{0, static_cast<int>(samples.size())}};
    while (static_cast<int>(ranges.size()) < ENTRIES) {
        int chosen = -1;
        Spread widest = {0, 0};
        for (int i = 0; i < static_cast<int>(ranges.size()); i++) {
            Spread s = spreadOf(samples, ranges[i]);
            if (s.error > widest.error) {
                widest = s;
                chosen = i;
            }
        }
        if (chosen < 0)
            break;
        Range r = ranges[chosen];
        int axis = widest.axis;
        std::sort(samples.begin() + r.begin, samples.begin() + r.end,
                  [axis](const Sample& a, const Sample& b) {
                      return a.c[axis] != b.c[axis] ? a.c[axis] < b.c[axis]
                                                    : a.position < b.position;
                  });
        int middle = (r.begin + r.end) / 2;
        ranges[chosen] = {r.begin, middle};
        ranges.push_back({middle, r.end});
    }
    return ranges;
}

int nearest(const std::vector<std::vector<double>>& centres, const double* c) {
    int best = 0;
    double bestDistance = distance(centres[0].data(), c);
    for (int i = 1; i < static_cast<int>(centres.size()); i++) {
        double d = distance(centres[i].data(), c);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::vector<std::vector<double>> chooseColours(std::vector<Sample>& samples) {
    std::vector<std::vector<double>> centres;
    for (Range r : medianCut(samples)) {
        std::vector<double> mean(3, 0);
        for (int i = r.begin; i < r.end; i++)
            for (int axis = 0; axis < 3; axis++)
                mean[axis] += samples[i].c[axis] / (r.end - r.begin);
        centres.push_back(mean);
    }
    for (int round = 0; round < REFINEMENTS; round++) {
        std::vector<std::vector<double>> sums(centres.size(), std::vector<double>(4, 0));
        for (const Sample& s : samples) {
            std::vector<double>& sum = sums[nearest(centres, s.c)];
            for (int axis = 0; axis < 3; axis++)
                sum[axis] += s.c[axis];
            sum[3] += 1;
        }
        for (size_t i = 0; i < centres.size(); i++)
            if (sums[i][3] > 0)
                for (int axis = 0; axis < 3; axis++)
                    centres[i][axis] = sums[i][axis] / sums[i][3];
    }
    for (std::vector<double>& centre : centres)
        for (double& component : centre)
            component = std::round(component);
    return centres;
}

void scaled(Colour colour, double* c) {
    c[0] = clamp01(colour.r) * DAC_MAX;
    c[1] = clamp01(colour.g) * DAC_MAX;
    c[2] = clamp01(colour.b) * DAC_MAX;
}

} // namespace

void reduceBackdrop(Picture& picture, const Canvas& canvas, const Structure& structure) {
    std::vector<Sample> samples;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++)
            if (structure[y][x] == BACKDROP) {
                Sample s;
                scaled(canvas.pixels[y][x], s.c);
                s.position = SCREEN_WIDTH * y + x;
                samples.push_back(s);
            }
    std::vector<std::vector<double>> centres = chooseColours(samples);
    for (int i = 0; i < ENTRIES; i++)
        for (int axis = 0; axis < 3; axis++)
            picture.palette[FIRST_BACKDROP_ENTRY + i][axis] =
                static_cast<uint8_t>(i < static_cast<int>(centres.size()) ? centres[i][axis] : 0);

    // Floyd and Steinberg's weights, every other row right to left so that
    // the error leaves no diagonal grain.
    std::vector<double> error(3 * (SCREEN_WIDTH + 2) * 2, 0);
    auto at = [&](int row, int x) { return &error[3 * ((row % 2) * (SCREEN_WIDTH + 2) + x + 1)]; };
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        std::fill(error.begin() + 3 * ((y + 1) % 2) * (SCREEN_WIDTH + 2),
                  error.begin() + 3 * ((y + 1) % 2 + 1) * (SCREEN_WIDTH + 2), 0.0);
        bool backwards = y % 2 == 1;
        int step = backwards ? -1 : 1;
        for (int i = 0; i < SCREEN_WIDTH; i++) {
            int x = backwards ? SCREEN_WIDTH - 1 - i : i;
            if (structure[y][x] != BACKDROP) {
                picture.pixels[y][x] = static_cast<uint8_t>(structure[y][x]);
                continue;
            }
            double wanted[3];
            scaled(canvas.pixels[y][x], wanted);
            double* carried = at(y, x);
            for (int axis = 0; axis < 3; axis++)
                wanted[axis] =
                    std::clamp(wanted[axis] + carried[axis], -OVERSHOOT, DAC_MAX + OVERSHOOT);
            int chosen = nearest(centres, wanted);
            picture.pixels[y][x] = static_cast<uint8_t>(FIRST_BACKDROP_ENTRY + chosen);
            for (int axis = 0; axis < 3; axis++) {
                double e = wanted[axis] - centres[chosen][axis];
                at(y, x + step)[axis] += e * 7 / 16;
                at(y + 1, x - step)[axis] += e * 3 / 16;
                at(y + 1, x)[axis] += e * 5 / 16;
                at(y + 1, x + step)[axis] += e * 1 / 16;
            }
        }
    }
}
