/*
 * Keeps a single repeating key: each hold replaces the one before, and due hands out its press
 * until letGo names that key.
 */
#include "backends/browser/browser_typematic.h"

void Typematic::hold(const std::string& code, KeyPress press, int64_t ns) {
    held_ = true;
    code_ = code;
    press_ = press;
    repeat_.start(ns);
}

void Typematic::letGo(const std::string& code) {
    if (code == code_)
        letGoAll();
}

void Typematic::letGoAll() {
    held_ = false;
    code_.clear();
}

std::optional<Typematic::Repeat> Typematic::due(int64_t ns) {
    // Read before repeat_.due(ns), which may move next() on.
    int64_t dueAt = repeat_.next();
    if (!held_ || !repeat_.due(ns))
        return std::nullopt;
    return Repeat{press_, dueAt};
}
