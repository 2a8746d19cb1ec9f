// Text from outside as a message shows it: every control byte, DEL and the
// backslash written as an escape, so that a NUL cannot cut the message short
// and no byte can play tricks on the terminal. Every name and value the
// program echoes on stderr goes through here.
#pragma once

#include <cstddef>
#include <string>

// A name (a path) whole, escaped, as "FILE: why" messages start.
std::string escaped(const std::string& text);

// Bad input (a command-line word, a word of a key script, a config value)
// between single quotes, escaped, cut to its first QUOTED_EXCERPT bytes
// and "..." when longer: a file of a million bad bytes is no million-byte
// message.
constexpr size_t QUOTED_EXCERPT = 60;
std::string quoted(const std::string& text);
