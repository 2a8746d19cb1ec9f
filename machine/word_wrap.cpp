/*
 * Splits text at '\n' and fills each line greedily with words, both functions appending to one
 * output string.
 */
#include "machine/word_wrap.h"

namespace {

// One line without '\n': its words onto lines of at most columns.
void wrapLine(const std::string& line, size_t columns, const std::string& indent,
              std::string& out) {
    std::string current;
    bool started = false;
    for (size_t from = 0;;) {
        size_t space = line.find(' ', from);
        std::string word =
            line.substr(from, space == std::string::npos ? std::string::npos : space - from);
        // A flag, not current.empty(), marks the first word: a leading space makes that word
        // empty, and the space must survive.
        if (!started) {
            current = word;
            started = true;
        } else if (current.size() + 1 + word.size() <= columns) {
            current += " " + word;
        } else {
            out += current + "\n";
            current = indent + word;
        }
        // Each round removes columns characters and puts the indent back, so the loop ends only if
        // columns exceeds the indent. With 5 columns and an indent of 2, "abcdefgh" becomes
        // "abcde" and "  fgh".
        while (current.size() > columns && columns > indent.size()) {
            out += current.substr(0, columns) + "\n";
            current = indent + current.substr(columns);
        }
        if (space == std::string::npos)
            break;
        from = space + 1;
    }
    out += current;
}

} // namespace

std::string wrappedAtWords(const std::string& text, size_t columns, const std::string& indent) {
    std::string out;
    size_t from = 0;
    for (;;) {
        size_t end = text.find('\n', from);
        wrapLine(text.substr(from, end == std::string::npos ? std::string::npos : end - from),
                 columns, indent, out);
        if (end == std::string::npos)
            return out;
        out += '\n';
        from = end + 1;
    }
}
