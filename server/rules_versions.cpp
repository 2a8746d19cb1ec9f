#include "server/rules_versions.h"

#include <algorithm>
#include <array>

namespace {

// The versions that deal the same pieces and score the same way as this
// build; a release that changes a rule leaves its predecessors off this list.
constexpr std::array<const char*, 1> REPLAYABLE = {KAPLIX_VERSION};

} // namespace

const char* const RULES_VERSIONS_TEXT = KAPLIX_VERSION;

bool rulesReplayable(const std::string& version) {
    return std::any_of(REPLAYABLE.begin(), REPLAYABLE.end(),
                       [&](const char* known) { return version == known; });
}
