/*
 * Each piece draw advances the shared state once and scales the result.
 */
#include "flow/random.h"

constexpr uint32_t RANDOM_MULTIPLIER = 22695477;
constexpr int PIECE_TYPE_COUNT = 7;

uint32_t randomState = 1;

void seedRandom(uint16_t seed) {
    randomState = seed;
}

int nextRandom() {
    randomState = randomState * RANDOM_MULTIPLIER + 1;
    return static_cast<int>((randomState >> 16) & 32767);
}

// The scaling stays below 7: 32767 * 7 / 32768 gives 6.
int randomPieceType() {
    return nextRandom() * PIECE_TYPE_COUNT / 32768;
}
