// Text from outside (a command-line word, a line of a key script) as a
// message quotes it: between single quotes, every control byte, DEL and the
// backslash written as an escape, so that a NUL cannot cut the message short
// and no byte can play tricks on the terminal.
#pragma once

#include <string>

std::string quoted(const std::string& text);
