#include "tools/picture_check.h"

#include "files/background_picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The rules, in the order they are reported. Luminances and colour margins
// are on the 8-bit scale the DAC values expand to (63 becomes 255).
//
//   file size       at least 64772 bytes: 4 header, 64000 pixels, 768 palette;
//                   a shorter file is not read further, its roles being unknown
//   palette values  every red, green and blue at most 63
//   block ramps     entry 32 + 8c + k, colour c 0..6, shade k 0..7: each
//                   shade lighter than the one before
//   block hues      shade 5 of any two colours at least 25 degrees apart in
//                   hue; where either is near-grey (saturation under 0.15),
//                   saturations 0.25 apart or luminances 40 apart instead
//   glyph strokes   entries 72..78 and 56..62 differ from the ground, entry
//                   20, by a luminance of 60 or more
//   glyph shadow    entry 17 is not the colour of entry 20
//   fixed roles     the ROLES table below; 19, 23, 26 and 27 are free
//   bonus slots     x 104, 105, 214, 215 by y 12 + 9j .. 14 + 9j, j 0..19:
//                   index 20
//   score panel     every 9 x 14 glyph cell of the PANEL table: index 20
//   empty well      x 110..209 by y 9..188: never index 1 or 32..87
constexpr size_t HEADER_SIZE = BACKGROUND_HEADER_SIZE;
constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr size_t PALETTE_START = PICTURE_PALETTE_AT;
constexpr size_t PICTURE_SIZE = PICTURE_FILE_SIZE;
constexpr int DAC_MAX = 63;

constexpr int RAMP_BASE = 32;
constexpr int RAMP_COLOURS = 7;
constexpr int RAMP_SHADES = 8;
constexpr int HUE_SHADE = 5;
constexpr double MIN_HUE_APART = 25;
constexpr double GREY_SATURATION = 0.15;
constexpr double MIN_SATURATION_APART = 0.25;
constexpr double MIN_GREY_LUMINANCE_APART = 40;

constexpr int GROUND = 20;
constexpr int SHADOW = 17;
constexpr int STROKE_RANGES[][2] = {{72, 78}, {56, 62}};
constexpr double MIN_STROKE_CONTRAST = 60;

enum class Role { Dark, Light, Reddish, Yellowish };
struct RoleRule {
    int index;
    Role role;
    double limit;
};
constexpr RoleRule ROLES[] = {
    {1, Role::Dark, 60},       // luminance below the limit
    {15, Role::Light, 200},    // luminance above the limit
    {12, Role::Reddish, 48},   // red above green and above blue by the limit
    {14, Role::Yellowish, 48}, // red and green both above blue by the limit
};

constexpr int SLOT_XS[] = {104, 105, 214, 215};
constexpr int SLOT_COUNT = 20;
constexpr int SLOT_TOP = 12;
constexpr int SLOT_PITCH = 9;
constexpr int SLOT_HEIGHT = 3;

constexpr int GLYPH_W = 9;
constexpr int GLYPH_H = 14;
struct PanelField {
    const char* name;
    int y;
    int xs[5];
    int count;
};
constexpr PanelField PANEL[] = {
    {"record initials", 11, {17, 26, 35}, 3},
    {"record score", 11, {54, 63, 72, 81, 90}, 5},
    {"score", 38, {54, 63, 72, 81, 90}, 5},
    {"rows cleared", 65, {63, 72, 81}, 3},
    {"level", 92, {72}, 1},
};

constexpr int WELL_LEFT = 110, WELL_RIGHT = 209, WELL_TOP = 9, WELL_BOTTOM = 188;
constexpr int OUTLINE = 1;
constexpr int BLOCK_LAST = 87;

// A picture full of mistakes should still give a readable report.
constexpr size_t LINES_PER_RULE = 4;

struct Rgb {
    double r, g, b;
};

class Picture {
  public:
    explicit Picture(const std::vector<uint8_t>& file) : file_(file) {}
    int pixel(int x, int y) const { return file_[HEADER_SIZE + WIDTH * y + x]; }
    int dac(int index, int component) const { return file_[PALETTE_START + 3 * index + component]; }
    // Values above 63 are reported on their own; here they count as 63.
    Rgb colour(int index) const {
        auto expand = [&](int component) {
            int v = std::min(dac(index, component), DAC_MAX);
            return static_cast<double>((v << 2) | (v >> 4));
        };
        return {expand(0), expand(1), expand(2)};
    }
    double luminance(int index) const {
        Rgb c = colour(index);
        return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    }

  private:
    const std::vector<uint8_t>& file_;
};

std::string str(double value) {
    return std::to_string(std::lround(value));
}

std::string at(int x, int y) {
    return "(x " + std::to_string(x) + ", y " + std::to_string(y) + ")";
}

void report(std::vector<std::string>& out, const std::string& rule,
            const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size() && i < LINES_PER_RULE; i++)
        out.push_back(lines[i]);
    if (lines.size() > LINES_PER_RULE)
        out.push_back(rule + ": " + std::to_string(lines.size() - LINES_PER_RULE) +
                      " more problems");
}

std::vector<std::string> paletteRange(const Picture& p) {
    static const char* const names[] = {"red", "green", "blue"};
    std::vector<std::string> lines;
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            if (p.dac(i, c) > DAC_MAX)
                lines.push_back("palette entry " + std::to_string(i) + ": " + names[c] + " " +
                                std::to_string(p.dac(i, c)) + " is above 63");
    return lines;
}

std::vector<std::string> ramps(const Picture& p) {
    std::vector<std::string> lines;
    for (int c = 0; c < RAMP_COLOURS; c++)
        for (int k = 1; k < RAMP_SHADES; k++) {
            int entry = RAMP_BASE + RAMP_SHADES * c + k;
            if (p.luminance(entry) <= p.luminance(entry - 1))
                lines.push_back("block colour " + std::to_string(c) + ": shade " +
                                std::to_string(k) + " (entry " + std::to_string(entry) +
                                ", luminance " + str(p.luminance(entry)) +
                                ") is not lighter than shade " + std::to_string(k - 1) + " (" +
                                str(p.luminance(entry - 1)) + ")");
        }
    return lines;
}

struct HueSaturation {
    double hue, saturation;
};

HueSaturation hueSaturation(Rgb c) {
    double high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
    double range = high - low;
    if (range == 0)
        return {0, 0};
    double hue = high == c.r   ? (c.g - c.b) / range
                 : high == c.g ? 2 + (c.b - c.r) / range
                               : 4 + (c.r - c.g) / range;
    return {std::fmod(60 * hue + 360, 360), range / high};
}

std::vector<std::string> hues(const Picture& p) {
    std::vector<std::string> lines;
    for (int a = 0; a < RAMP_COLOURS; a++)
        for (int b = a + 1; b < RAMP_COLOURS; b++) {
            int ea = RAMP_BASE + RAMP_SHADES * a + HUE_SHADE;
            int eb = RAMP_BASE + RAMP_SHADES * b + HUE_SHADE;
            HueSaturation ha = hueSaturation(p.colour(ea)), hb = hueSaturation(p.colour(eb));
            std::string pair = "block colours " + std::to_string(a) + " and " + std::to_string(b);
            if (ha.saturation < GREY_SATURATION || hb.saturation < GREY_SATURATION) {
                double lumaApart = std::abs(p.luminance(ea) - p.luminance(eb));
                if (std::abs(ha.saturation - hb.saturation) < MIN_SATURATION_APART &&
                    lumaApart < MIN_GREY_LUMINANCE_APART)
                    lines.push_back(pair + ": shade " + std::to_string(HUE_SHADE) +
                                    " near-grey, luminances only " + str(lumaApart) +
                                    " apart (need " + str(MIN_GREY_LUMINANCE_APART) + ")");
                continue;
            }
            double apart = std::abs(ha.hue - hb.hue);
            apart = std::min(apart, 360 - apart);
            if (apart < MIN_HUE_APART)
                lines.push_back(pair + ": shade " + std::to_string(HUE_SHADE) + " hues " +
                                str(ha.hue) + " and " + str(hb.hue) + " degrees, only " +
                                str(apart) + " apart (need " + str(MIN_HUE_APART) + ")");
        }
    return lines;
}

std::vector<std::string> glyphColours(const Picture& p) {
    std::vector<std::string> lines;
    for (const auto& range : STROKE_RANGES)
        for (int entry = range[0]; entry <= range[1]; entry++) {
            double contrast = std::abs(p.luminance(entry) - p.luminance(GROUND));
            if (contrast < MIN_STROKE_CONTRAST)
                lines.push_back("glyph stroke entry " + std::to_string(entry) + ": luminance " +
                                str(p.luminance(entry)) + " only " + str(contrast) +
                                " from the ground, entry 20 (need " + str(MIN_STROKE_CONTRAST) +
                                ")");
        }
    bool same = true;
    for (int c = 0; c < 3; c++)
        same = same && p.dac(SHADOW, c) == p.dac(GROUND, c);
    if (same)
        lines.push_back("glyph shadow entry 17: the same colour as the ground, entry 20");
    return lines;
}

std::vector<std::string> roles(const Picture& p) {
    std::vector<std::string> lines;
    for (const RoleRule& rule : ROLES) {
        Rgb c = p.colour(rule.index);
        double y = p.luminance(rule.index);
        std::string entry = "entry " + std::to_string(rule.index) + " (" + str(c.r) + ", " +
                            str(c.g) + ", " + str(c.b) + ")";
        std::string limit = str(rule.limit);
        if (rule.role == Role::Dark && y >= rule.limit)
            lines.push_back(entry + ": luminance " + str(y) + ", not dark (below " + limit + ")");
        if (rule.role == Role::Light && y <= rule.limit)
            lines.push_back(entry + ": luminance " + str(y) + ", not light (above " + limit + ")");
        if (rule.role == Role::Reddish && c.r - std::max(c.g, c.b) < rule.limit)
            lines.push_back(entry + ": not reddish (red above green and blue by " + limit + ")");
        if (rule.role == Role::Yellowish && std::min(c.r, c.g) - c.b < rule.limit)
            lines.push_back(entry + ": not yellowish (red and green above blue by " + limit + ")");
    }
    return lines;
}

// The first pixel in the rectangle that is not the ground, or -1 for none.
int firstNonGround(const Picture& p, int left, int top, int width, int height, int& x, int& y) {
    for (y = top; y < top + height; y++)
        for (x = left; x < left + width; x++)
            if (p.pixel(x, y) != GROUND)
                return p.pixel(x, y);
    return -1;
}

std::vector<std::string> bonusSlots(const Picture& p) {
    std::vector<std::string> lines;
    for (int j = 0; j < SLOT_COUNT; j++)
        for (int slotX : SLOT_XS) {
            int x, y,
                index = firstNonGround(p, slotX, SLOT_TOP + SLOT_PITCH * j, 1, SLOT_HEIGHT, x, y);
            if (index >= 0) {
                lines.push_back("bonus slot " + std::to_string(j) + " " + at(x, y) + ": index " +
                                std::to_string(index) + ", not 20");
                break;
            }
        }
    return lines;
}

std::vector<std::string> panel(const Picture& p) {
    std::vector<std::string> lines;
    for (const PanelField& field : PANEL)
        for (int i = 0; i < field.count; i++) {
            int x, y, index = firstNonGround(p, field.xs[i], field.y, GLYPH_W, GLYPH_H, x, y);
            if (index >= 0)
                lines.push_back(std::string(field.name) + " glyph " + std::to_string(i) + " at " +
                                at(field.xs[i], field.y) + ": pixel " + at(x, y) + " index " +
                                std::to_string(index) + ", not 20");
        }
    return lines;
}

std::vector<std::string> emptyWell(const Picture& p) {
    int count = 0, firstX = 0, firstY = 0, firstIndex = 0;
    for (int y = WELL_TOP; y <= WELL_BOTTOM; y++)
        for (int x = WELL_LEFT; x <= WELL_RIGHT; x++) {
            int index = p.pixel(x, y);
            if (index == OUTLINE || (index >= RAMP_BASE && index <= BLOCK_LAST)) {
                if (count++ == 0)
                    firstX = x, firstY = y, firstIndex = index;
            }
        }
    if (count == 0)
        return {};
    return {"empty well " + at(firstX, firstY) + ": index " + std::to_string(firstIndex) +
            ", the outline or a block shade (" + std::to_string(count) + " such pixels)"};
}

} // namespace

std::vector<std::string> pictureProblems(const std::vector<uint8_t>& file) {
    if (file.size() < PICTURE_SIZE)
        return {"the file is " + std::to_string(file.size()) + " bytes, short of the " +
                std::to_string(PICTURE_SIZE) + " of a picture"};
    Picture p(file);
    std::vector<std::string> out;
    report(out, "palette values", paletteRange(p));
    report(out, "block ramps", ramps(p));
    report(out, "block hues", hues(p));
    report(out, "glyph colours", glyphColours(p));
    report(out, "fixed roles", roles(p));
    report(out, "bonus slots", bonusSlots(p));
    report(out, "score panel", panel(p));
    report(out, "empty well", emptyWell(p));
    return out;
}
