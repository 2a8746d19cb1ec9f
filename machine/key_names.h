// The PC keys by name, as the headless key scripts (and the players' own
// bindings) write them: esc, enter, space, backspace, tab, up, down, left,
// right, kp5, kp+, kp-, f1 to f10, a letter (a capital with shift), a digit,
// or scan:N:char:M for any pair of scan and character codes.
#pragma once

#include "machine/machine.h"

#include <string>

// The PC keyboard's scan codes of the letters a to z.
constexpr uint8_t LETTER_SCANS[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The press of the named key; false if the name is unknown.
bool keyByName(const std::string& name, KeyPress& press);
