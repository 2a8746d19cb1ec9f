#include "tools/picture_check.h"

#include "files/picture_file.h"
#include "state/artwork.h"
#include "state/screen_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The rules, in the order they are reported. Luminances and colour margins
// are on the 8-bit scale the DAC values expand to (63 becomes 255).
//
//   file size       at least PICTURE_FILE_SIZE bytes: header, pixels, palette;
//                   a shorter file is not read further, its roles being unknown
//   palette values  every red, green and blue at most 63
//   block ramps     every block colour's shades, each lighter than the one
//                   before
//   block hues      shade 5 of any two colours at least 25 degrees apart in
//                   hue; where either is near-grey (saturation under 0.15),
//                   saturations 0.25 apart or luminances 40 apart instead
//   glyph strokes   the stroke shades of the digits, letters and question
//                   mark differ from the glyph ground by a luminance of 60
//                   or more
//   glyph shadow    not the colour of the glyph ground
//   fixed roles     the ROLES table below; the other fixed entries are free
//   bonus slots     every mark slot in both grooves: the glyph ground
//   score panel     every glyph cell of the panel's fields: the glyph ground
//   empty well      never the outline or a block shade
constexpr size_t HEADER_SIZE = PICTURE_HEADER_SIZE;
constexpr size_t PALETTE_START = PICTURE_PALETTE_AT;
constexpr size_t PICTURE_SIZE = PICTURE_FILE_SIZE;

constexpr int HUE_SHADE = 5;
constexpr double MIN_HUE_APART = 25;
constexpr double GREY_SATURATION = 0.15;
constexpr double MIN_SATURATION_APART = 0.25;
constexpr double MIN_GREY_LUMINANCE_APART = 40;

constexpr int GROUND = GLYPH_GROUND_INDEX;
constexpr int SHADOW = GLYPH_SHADOW_INDEX;
constexpr int STROKE_BASES[] = {GLYPH_STROKE_BASE, QUESTION_STROKE_BASE};
constexpr double MIN_STROKE_CONTRAST = 60;

enum class Role { Dark, Light, Reddish, Yellowish };
struct RoleRule {
    int index;
    Role role;
    double limit;
};
constexpr RoleRule ROLES[] = {
    {OUTLINE_INDEX, Role::Dark, 60},          // luminance below the limit
    {WHITE_EDGE_INDEX, Role::Light, 200},     // luminance above the limit
    {RED_EDGE_INDEX, Role::Reddish, 48},      // red above green and above blue by the limit
    {YELLOW_LINE_INDEX, Role::Yellowish, 48}, // red and green both above blue by the limit
};

struct NamedField {
    const char* name;
    PanelField field;
};
constexpr NamedField PANEL[] = {
    {"record initials", RECORD_INITIALS_FIELD},
    {"record score", RECORD_SCORE_FIELD},
    {"score", SCORE_FIELD},
    {"rows cleared", ROWS_CLEARED_FIELD},
    {"level", LEVEL_FIELD},
};

// A picture full of mistakes should still give a readable report.
constexpr size_t LINES_PER_RULE = 4;

struct Rgb {
    double r, g, b;
};

class Picture {
  public:
    explicit Picture(const std::vector<uint8_t>& file) : file_(file) {}
    int pixel(int x, int y) const { return file_[HEADER_SIZE + screenAt(x, y)]; }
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
    for (int i = 0; i < PALETTE_BYTES / 3; i++)
        for (int c = 0; c < 3; c++)
            if (p.dac(i, c) > DAC_MAX)
                lines.push_back("palette entry " + std::to_string(i) + ": " + names[c] + " " +
                                std::to_string(p.dac(i, c)) + " is above " +
                                std::to_string(DAC_MAX));
    return lines;
}

std::vector<std::string> ramps(const Picture& p) {
    std::vector<std::string> lines;
    for (int c = 0; c < BLOCK_COLOURS; c++)
        for (int k = 1; k < BLOCK_SHADES; k++) {
            int entry = blockShade(c, k);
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
    for (int a = 0; a < BLOCK_COLOURS; a++)
        for (int b = a + 1; b < BLOCK_COLOURS; b++) {
            int ea = blockShade(a, HUE_SHADE);
            int eb = blockShade(b, HUE_SHADE);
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
    const std::string ground = "entry " + std::to_string(GROUND);
    for (int base : STROKE_BASES)
        for (int entry = base; entry < base + GLYPH_STROKE_SHADES; entry++) {
            double contrast = std::abs(p.luminance(entry) - p.luminance(GROUND));
            if (contrast < MIN_STROKE_CONTRAST)
                lines.push_back("glyph stroke entry " + std::to_string(entry) + ": luminance " +
                                str(p.luminance(entry)) + " only " + str(contrast) +
                                " from the ground, " + ground + " (need " +
                                str(MIN_STROKE_CONTRAST) + ")");
        }
    bool same = true;
    for (int c = 0; c < 3; c++)
        same = same && p.dac(SHADOW, c) == p.dac(GROUND, c);
    if (same)
        lines.push_back("glyph shadow entry " + std::to_string(SHADOW) +
                        ": the same colour as the ground, " + ground);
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
    // Reported from the top down, as a picture is read.
    for (int j = 0; j < MARK_SLOTS; j++) {
        int top = markY(MARK_SLOTS - 1 - j);
        bool found = false;
        for (const ScreenRect& groove : MARK_GROOVES)
            for (int slotX = groove.x; slotX <= groove.right() && !found; slotX++) {
                int x, y, index = firstNonGround(p, slotX, top, 1, MARK_HEIGHT, x, y);
                if (index >= 0) {
                    lines.push_back("bonus slot " + std::to_string(j) + " " + at(x, y) +
                                    ": index " + std::to_string(index) + ", not " +
                                    std::to_string(GROUND));
                    found = true;
                }
            }
    }
    return lines;
}

std::vector<std::string> panel(const Picture& p) {
    std::vector<std::string> lines;
    for (const NamedField& named : PANEL)
        for (int i = 0; i < named.field.glyphs; i++) {
            int left = named.field.x + PANEL_GLYPH_WIDTH * i, top = named.field.y;
            int x, y,
                index = firstNonGround(p, left, top, PANEL_GLYPH_WIDTH, PANEL_GLYPH_HEIGHT, x, y);
            if (index >= 0)
                lines.push_back(std::string(named.name) + " glyph " + std::to_string(i) + " at " +
                                at(left, top) + ": pixel " + at(x, y) + " index " +
                                std::to_string(index) + ", not " + std::to_string(GROUND));
        }
    return lines;
}

std::vector<std::string> emptyWell(const Picture& p) {
    int count = 0, firstX = 0, firstY = 0, firstIndex = 0;
    for (int y = WELL.y; y <= WELL.bottom(); y++)
        for (int x = WELL.x; x <= WELL.right(); x++) {
            int index = p.pixel(x, y);
            if (index == OUTLINE_INDEX ||
                (index >= BLOCK_SHADES_BASE && index <= BLOCK_SHADES_LAST)) {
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
