/*
 * Escapes text byte by byte and quotes an excerpt of it.
 */
#include "machine/quoted.h"

#include <cstdio>

namespace {

constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE = 0x7F;
constexpr char CUT[] = "...";

} // namespace

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would otherwise compare as negative and pass
        // for control bytes.
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < FIRST_PRINTABLE || byte == DELETE) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

std::string quoted(const std::string& text) {
    // Cut before escaping, so no escape is split; 60 control bytes give 240 characters.
    if (text.size() > QUOTED_EXCERPT)
        return "'" + escaped(text.substr(0, QUOTED_EXCERPT)) + "'" + CUT;
    return "'" + escaped(text) + "'";
}
