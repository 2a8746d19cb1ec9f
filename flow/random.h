// The generator that chooses the pieces: a linear congruential generator on
// one unsigned 32-bit state, 1 at program start and seeded once per run after
// the first title menu, so the first piece of every run is the square.
#pragma once

#include <cstdint>

extern uint32_t randomState;

void seedRandom(uint16_t seed);
int nextRandom();      // 0 to 32767
int randomPieceType(); // 0 to 6
