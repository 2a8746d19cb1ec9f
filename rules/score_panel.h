// The score panel beside the well: the record and its holder, the score, the
// rows cleared and the level. Every change the panel must show ends with
// updatePanel, which also lets the record follow the score.
#pragma once

#include <cstdint>

constexpr uint16_t RECORD_UNBEATEN = 0;
constexpr uint16_t RECORD_INITIALS_TAKEN = 1;
constexpr uint16_t RECORD_JUST_BEATEN = 2;

void updatePanel();

// Glyph indices: 0 to 9 the digits, then the signs, 26 to 51 the capitals.
constexpr uint16_t GLYPH_MINUS = 10;
constexpr uint16_t GLYPH_DOT = 11;
constexpr uint16_t GLYPH_EXCLAMATION = 12;
constexpr uint16_t GLYPH_QUESTION = 13;
constexpr uint16_t GLYPH_LETTER_A = 26;

// Waits for a letter key and returns it as a capital; every other key is
// ignored.
char readInitial();

// One glyph of the font, every pixel copied, its top-left at offset.
void drawGlyph(uint16_t glyph, int offset);
