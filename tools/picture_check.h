// Whether a background picture file follows the conventions the game draws
// by: the palette roles of the fixed indices, the block-colour ramps, the empty
// well, the bonus-mark slots and the ground under every score-panel glyph.
// Used by kaplix-kpx check and by the tests of the generated pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line per problem, each naming the place or the index; empty when the
// picture follows every convention.
std::vector<std::string> pictureProblems(const std::vector<uint8_t>& file);
