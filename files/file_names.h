// The names of the game's own files, for the code that opens them and for
// the program's check that nothing a run writes lands on one of them.
#pragma once

constexpr char SETTINGS_FILE[] = "KAPLIX.CFG";
constexpr char RECORD_FILE[] = "KAPLIX.HIS";
// KBACK0.KPX to KBACK9.KPX: the digit is the picture's number.
constexpr char PICTURE_NAME_PATTERN[] = "KBACK?.KPX";
constexpr int PICTURE_DIGIT_AT = 5;
constexpr int PICTURE_COUNT = 10;
