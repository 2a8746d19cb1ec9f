// The record file: any bytes load without harm, and the initials and the
// score take exactly the bytes the file holds, least significant first.

#include "files/settings.h"
#include "fuzz/scratch_files.h"
#include "state/game_state.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeScratchFile("KAPLIX.HIS", data, size);
    constexpr uint8_t KEPT = 0x5A;
    gameState = GameState();
    for (uint8_t& initial : gameState.recordInitials)
        initial = KEPT;
    gameState.recordScore = static_cast<int32_t>(0x5A5A5A5Au);
    loadRecord();
    uint8_t fields[7];
    for (size_t i = 0; i < 3; i++)
        fields[i] = gameState.recordInitials[i];
    for (size_t i = 0; i < 4; i++)
        fields[3 + i] =
            static_cast<uint8_t>(static_cast<uint32_t>(gameState.recordScore) >> (8 * i));
    for (size_t i = 0; i < 7; i++)
        if (fields[i] != (i < size ? data[i] : KEPT))
            std::abort();
    return 0;
}
