// The settings file: any bytes load without harm, and each byte the file
// holds lands in its field while the fields it lacks keep their values.

#include "files/settings.h"
#include "fuzz/scratch_files.h"
#include "rules/game_state.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeScratchFile("KAPLIX.CFG", data, size);
    constexpr uint8_t KEPT = 0xA5;
    gameState = GameState();
    gameState.level = 0x1200 | KEPT;
    optionFlags = {KEPT, KEPT, KEPT};
    loadSettings();
    const uint8_t fields[4] = {optionFlags.smoothOff, optionFlags.quickFadeOff,
                               optionFlags.quickEraseOff,
                               static_cast<uint8_t>(gameState.level & 0xFF)};
    for (size_t i = 0; i < 4; i++)
        if (fields[i] != (i < size ? data[i] : KEPT))
            std::abort();
    // Only the low byte of the level is the file's.
    if ((gameState.level & 0xFF00) != 0x1200)
        std::abort();
    return 0;
}
