#include "rules/score_panel.h"

#include "machine/machine.h"
#include "rules/game_state.h"

#include <cstring>

namespace {

constexpr int DIGIT_WIDTH = 9;
constexpr int DIGIT_HEIGHT = 14;
constexpr uint8_t GROUND_INDEX = 20;
constexpr uint8_t STROKE_INDEX = 72;

// TEMPORARY: digits as seven plain segments until the game's own font arrives; no initials entry.
void drawDigit(int digit, int x, int y) {
    static const uint8_t SEGMENTS[11] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d,
                                         0x7d, 0x07, 0x7f, 0x6f, 0x40};
    uint8_t lit = digit >= 0 && digit <= 10 ? SEGMENTS[digit] : 0;
    for (int row = 0; row < DIGIT_HEIGHT; row++)
        std::memset(FrameBuffer + SCREEN_WIDTH * (y + row) + x, GROUND_INDEX, DIGIT_WIDTH);
    auto bar = [&](int x0, int y0, int w, int h) {
        for (int row = y0; row < y0 + h; row++)
            std::memset(FrameBuffer + SCREEN_WIDTH * (y + row) + x + x0, STROKE_INDEX, w);
    };
    if (lit & 0x01)
        bar(1, 0, 6, 2);
    if (lit & 0x02)
        bar(5, 0, 2, 7);
    if (lit & 0x04)
        bar(5, 6, 2, 7);
    if (lit & 0x08)
        bar(1, 11, 6, 2);
    if (lit & 0x10)
        bar(1, 6, 2, 7);
    if (lit & 0x20)
        bar(1, 0, 2, 7);
    if (lit & 0x40)
        bar(1, 6, 6, 2);
}

void drawNumber(int32_t value, int digits, int x, int y) {
    bool negative = value < 0;
    int64_t magnitude = negative ? -static_cast<int64_t>(value) : value;
    for (int i = digits - 1; i >= 0; i--, magnitude /= 10)
        drawDigit(static_cast<int>(magnitude % 10), x + DIGIT_WIDTH * i, y);
    if (negative)
        drawDigit(10, x, y);
}

} // namespace

void updatePanel() {
    if (gameState.score > gameState.recordScore) {
        gameState.recordChanged = 1;
        if (gameState.recordState == RECORD_UNBEATEN)
            gameState.recordState = RECORD_INITIALS_TAKEN;
        gameState.recordScore = gameState.score;
    }
    drawNumber(gameState.recordScore, 5, 54, 11);
    drawNumber(gameState.score, 5, 54, 38);
    drawNumber(gameState.rowsCleared, 3, 63, 65);
    drawNumber(gameState.level, 1, 72, 92);
}
