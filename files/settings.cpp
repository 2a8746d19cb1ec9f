#include "files/settings.h"

#include "files/file_names.h"
#include "machine/machine.h"
#include "state/game_state.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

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
constexpr int RECORD_BYTES = INITIALS + SCORE_BYTES;

// The record as KAPLIX.HIS holds it.
struct StoredRecord {
    uint8_t bytes[RECORD_BYTES];
    bool operator==(const StoredRecord& other) const {
        return std::memcmp(bytes, other.bytes, RECORD_BYTES) == 0;
    }
};

struct StoredSettings {
    OptionFlags options;
    int16_t level;
    bool operator==(const StoredSettings&) const = default;
};

// What this run last put in each file: a later save with nothing new leaves
// the file alone, and a stored record equal to this run's own is no other
// game's. Forgotten at each load, the start of a run.
std::optional<StoredRecord> recordStored;
std::optional<StoredSettings> settingsStored;
// Another game's record this run has already said it keeps.
std::optional<StoredRecord> recordKept;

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

StoredRecord recordOf(const GameState& state) {
    StoredRecord record;
    std::memcpy(record.bytes, state.recordInitials, INITIALS);
    scoreToBytes(state.recordScore, record.bytes + INITIALS);
    return record;
}

// A damaged file may hold any bytes where the initials go.
std::string printableInitials(const StoredRecord& record) {
    std::string initials;
    for (int i = 0; i < INITIALS; i++)
        initials += std::isprint(record.bytes[i]) ? static_cast<char>(record.bytes[i]) : '?';
    return initials;
}

int32_t scoreOf(const StoredRecord& record) {
    return scoreFromBytes(record.bytes + INITIALS);
}

void writeSettings(FileHandle file, const StoredSettings& settings) {
    uint8_t levelByte = static_cast<uint8_t>(static_cast<uint16_t>(settings.level) & LOW_BYTE);
    writeOptionByte(file, settings.options.smoothOff);
    writeOptionByte(file, settings.options.quickFadeOff);
    writeOptionByte(file, settings.options.quickEraseOff);
    writeBytes(file, 1, &levelByte);
}

bool saveSettingsAs(const StoredSettings& settings) {
    FileHandle file = createForWriting(SETTINGS_FILE);
    if (file < 0)
        return false;
    writeSettings(file, settings);
    return closeFile(file);
}

// Another game may have stored a record since this run read it (two windows
// on one directory, two tabs of the page): the record file as a new run
// would read it now, or nothing when it is missing or cannot be read.
std::optional<StoredRecord> storedRecordNow() {
    FileHandle file = openForReading(RECORD_FILE);
    if (file < 0)
        return std::nullopt;
    StoredRecord record = recordOf(GameState());
    readBytes(file, RECORD_BYTES, record.bytes);
    closeFile(file);
    return record;
}

// This run's record goes in only over a lower one; an equal or higher one
// stays, and so does one that cannot be read (its create fails and says so).
bool storeRecordIfHigher() {
    StoredRecord ours = recordOf(gameState);
    if (!gameState.recordChanged || recordStored == ours)
        return true;
    std::optional<StoredRecord> stored = storedRecordNow();
    if (stored && scoreOf(*stored) >= scoreOf(ours)) {
        if (stored != recordStored && stored != recordKept)
            std::fprintf(stderr,
                         "kaplix: another game stored the record %s %d meanwhile; this run's %d "
                         "does not beat it, so it is kept\n",
                         printableInitials(*stored).c_str(), scoreOf(*stored), scoreOf(ours));
        recordKept = stored;
        return true;
    }
    if (!saveRecord())
        return false;
    recordStored = ours;
    return true;
}

// The start level is what a run stores, whatever level its game reached.
bool storeSettingsIfChanged() {
    StoredSettings ours{optionFlags, gameState.startLevel};
    StoredSettings known =
        settingsStored.value_or(StoredSettings{gameState.optionsAtLoad, gameState.levelAtLoad});
    if (ours == known)
        return true;
    if (!saveSettingsAs(ours))
        return false;
    settingsStored = ours;
    return true;
}

} // namespace

void loadSettings() {
    settingsStored.reset();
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
    recordStored.reset();
    recordKept.reset();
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
    return saveSettingsAs({optionFlags, gameState.level});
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
bool storeChangedFiles() {
    bool stored = storeRecordIfHigher();
    return storeSettingsIfChanged() && stored;
}

bool saveChangedFiles() {
    gameState.level = gameState.startLevel;
    return storeChangedFiles();
}
