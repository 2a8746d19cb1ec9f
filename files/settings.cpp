#include "files/settings.h"

#include "files/file_names.h"
#include "machine/machine.h"
#include "state/game_state.h"

#include <cstdint>
#include <cstdio>

namespace {

// KAPLIX.CFG, 4 bytes:
//   0  smoothOff       0: Smooth on, anything else: off
//   1  quickFadeOff    0: Quick Fade on
//   2  quickEraseOff   0: Quick Erase on
//   3  the low byte of the start level, 0 to 9 as this program writes it
// KAPLIX.HIS, 7 bytes:
//   0  the three initials, the first first
//   3  the record, a signed 32-bit number, least significant byte first
// Neither has a header, a version, a checksum or a terminator.
constexpr int SCORE_BYTES = 4;
constexpr int BITS_PER_BYTE = 8;
constexpr uint16_t LOW_BYTE = 0x00FF;

// An option byte is 0 when the option is on and anything else when it is off;
// a byte the file does not hold leaves the flag as it was.
void readOptionByte(FileHandle file, bool& off) {
    uint8_t byte = off ? 1 : 0;
    if (readBytes(file, 1, &byte) == 1)
        off = byte != 0;
}

void writeOptionByte(FileHandle file, bool off) {
    uint8_t byte = off ? 1 : 0;
    writeBytes(file, 1, &byte);
}

// The score's bytes in file order, whatever the host's own order.
void scoreToBytes(int32_t score, uint8_t* bytes) {
    uint32_t value = static_cast<uint32_t>(score);
    for (int i = 0; i < SCORE_BYTES; i++)
        bytes[i] = static_cast<uint8_t>(value >> (BITS_PER_BYTE * i));
}

int32_t scoreFromBytes(const uint8_t* bytes) {
    uint32_t value = 0;
    for (int i = 0; i < SCORE_BYTES; i++)
        value |= static_cast<uint32_t>(bytes[i]) << (BITS_PER_BYTE * i);
    return static_cast<int32_t>(value);
}

// A file that is there but cannot be read is no file to start from: the run
// keeps the values it has, and the machine keeps the file as it is.
FileHandle openStoredFile(const char* name) {
    FileHandle file = openForReading(name);
    if (file < 0 && lastOpenFoundTheFile())
        std::fprintf(stderr,
                     "kaplix: cannot read %s; this run starts from the defaults and will not "
                     "write %s\n",
                     lastFileError(), name);
    return file;
}

} // namespace

void loadSettings() {
    FileHandle file = openStoredFile(SETTINGS_FILE);
    if (file < 0)
        return;
    uint16_t level = static_cast<uint16_t>(gameState.level);
    uint8_t levelByte = static_cast<uint8_t>(level & LOW_BYTE);
    readOptionByte(file, optionFlags.smoothOff);
    readOptionByte(file, optionFlags.quickFadeOff);
    readOptionByte(file, optionFlags.quickEraseOff);
    readBytes(file, 1, &levelByte);
    gameState.level = static_cast<int16_t>((level & ~LOW_BYTE) | levelByte);
    closeFile(file);
}

void loadRecord() {
    FileHandle file = openStoredFile(RECORD_FILE);
    if (file < 0)
        return;
    // Bytes missing at the end of a short file leave those of the old score.
    uint8_t score[SCORE_BYTES];
    scoreToBytes(gameState.recordScore, score);
    readBytes(file, INITIALS, gameState.recordInitials);
    readBytes(file, SCORE_BYTES, score);
    gameState.recordScore = scoreFromBytes(score);
    closeFile(file);
}

bool saveSettings() {
    FileHandle file = createForWriting(SETTINGS_FILE);
    if (file < 0)
        return false;
    uint8_t levelByte = static_cast<uint8_t>(static_cast<uint16_t>(gameState.level) & LOW_BYTE);
    writeOptionByte(file, optionFlags.smoothOff);
    writeOptionByte(file, optionFlags.quickFadeOff);
    writeOptionByte(file, optionFlags.quickEraseOff);
    writeBytes(file, 1, &levelByte);
    return closeFile(file);
}

bool saveRecord() {
    FileHandle file = createForWriting(RECORD_FILE);
    if (file < 0)
        return false;
    uint8_t score[SCORE_BYTES];
    scoreToBytes(gameState.recordScore, score);
    writeBytes(file, INITIALS, gameState.recordInitials);
    writeBytes(file, SCORE_BYTES, score);
    return closeFile(file);
}

// The record goes first, and a file that cannot be written does not stop the
// other from being tried.
bool saveChangedFiles() {
    gameState.level = gameState.startLevel;
    bool optionsChanged = optionFlags != gameState.optionsAtLoad;
    bool stored = true;
    if (gameState.recordChanged)
        stored = saveRecord();
    if (optionsChanged || gameState.startLevel != gameState.levelAtLoad)
        stored = saveSettings() && stored;
    return stored;
}
