// The PC keyboard as the window and the browser see it: keys named by their
// USB HID usage (what SDL's scan codes and the DOM's `code` both stand for),
// turned into the BIOS's scan and character codes.
#pragma once

#include "machine/machine.h"

#include <optional>

// The usages of the letter keys A to Z, in order.
constexpr int USAGE_A = 4;
constexpr int USAGE_Z = 29;

// A letter typed on the player's layout, 0 for a to 25 for z.
KeyPress letterPress(int letter, bool upper);
// A letter key of a layout whose letters are not Latin (Cyrillic, Greek): it
// types the Latin letter of its place, for the initials and the title's
// options, but is a key of play (where Q quits and R starts again) only with
// Shift held, the player then meaning that key. Without Shift it comes as a
// character typed with no key of its own, as the PC's Alt and keypad type.
KeyPress placeLetterPress(int letter, bool upper, bool shift);
// Whether the player's layout types another alphabet on its letter keys:
// the window and the page note it from each letter key pressed (a Latin
// letter or another one) and from the host's key map where it can tell. On
// such a layout a letter's key that types a punctuation mark (the Greek
// layout's ';' where Q is) is a letter key of its place too.
void noteLayoutAlphabet(bool another);
bool layoutOfAnotherAlphabet();
// Any other key by where it is, with the characters of the US layout; nothing
// for keys the PC keyboard buffer never sees (modifiers alone).
std::optional<KeyPress> positionPress(int usage, bool shift, bool numLock);
// A key that types a digit on the player's layout (the shifted digit row of
// AZERTY) gives that digit, keeping its own scan code; any other character
// typed leaves the press as its place has it.
KeyPress withTypedDigit(KeyPress press, char typed);

// The binding of a host key (by SDL's name) to a PC key that the window
// keeps when the player binds none, and the page's only one. It turns the
// piece on a keyboard without a keypad. Right Ctrl types no
// character, so the initials entry and the title's letter options keep every
// key they read, and it is no part of Alt+Enter.
constexpr const char* DEFAULT_BINDING = "Right Ctrl kp5";
