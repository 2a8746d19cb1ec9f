// The settings file: any bytes load without harm; each option the file holds
// is off for any byte but 0, the level takes the low byte, and the fields it
// lacks keep their values.

#include "files/settings.h"
#include "fuzz/scratch_files.h"
#include "state/game_state.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeScratchFile("KAPLIX.CFG", data, size);
    constexpr int16_t KEPT_LEVEL = 0x12A5;
    for (bool kept : {false, true}) {
        gameState = GameState();
        gameState.level = KEPT_LEVEL;
        optionFlags = {kept, kept, kept};
        loadSettings();
        const bool options[3] = {optionFlags.smoothOff, optionFlags.quickFadeOff,
                                 optionFlags.quickEraseOff};
        for (size_t i = 0; i < 3; i++)
            if (options[i] != (i < size ? data[i] != 0 : kept))
                std::abort();
        int16_t level =
            size > 3 ? static_cast<int16_t>((KEPT_LEVEL & 0xFF00) | data[3]) : KEPT_LEVEL;
        if (gameState.level != level)
            std::abort();
    }
    return 0;
}
