#include "backends/browser/browser_typematic.h"

#include "machine/timing.h"

namespace {

// The usual desktop keyboard repeat, as the window's gamepad has it.
constexpr int64_t REPEAT_DELAY_NS = 500 * NS_PER_MS;
constexpr int64_t REPEAT_INTERVAL_NS = NS_PER_SECOND / 30;

} // namespace

void Typematic::hold(const std::string& code, KeyPress press, int64_t ns) {
    held_ = true;
    code_ = code;
    press_ = press;
    next_ = ns + REPEAT_DELAY_NS;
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
    if (!held_ || ns < next_)
        return std::nullopt;
    Repeat repeat = {press_, next_};
    next_ += REPEAT_INTERVAL_NS;
    if (next_ <= ns)
        next_ = ns + REPEAT_INTERVAL_NS;
    return repeat;
}
