// The machine the game runs on: a 320 x 200 screen of palette indices with a
// 256-entry 6-bit palette refreshed about 70 times a second, a keyboard buffer
// of 15 presses, an 18.2 Hz tick clock and a directory of small files.
//
// The game calls only these functions; a backend chosen at start-up (a window,
// the page or the headless virtual clock, see backend.h and backends/)
// provides them. Only the file services report errors: the two opens, a read
// of the game's own data that fails, and closeFile.
#pragma once

#include <cstdint>

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int FRAME_BUFFER_SIZE = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr int PALETTE_BYTES = 768;
// A palette component keeps six bits: 0 to DAC_MAX, full brightness.
constexpr int DAC_MAX = 63;

// The screen itself: whatever it holds is shown at the next refresh. The game
// writes and reads it directly, offset = 320 y + x.
extern uint8_t FrameBuffer[FRAME_BUFFER_SIZE];

// Display. Called by the start-up (graphics mode), the shutdown and the
// fatal-exit flash (text mode), and the palette code (uploads and waits).
void setGraphicsMode(); // FrameBuffer all 0, display palette black
void setTextMode();     // text page blank, palette the 16 text colours then black
void uploadPalette(const uint8_t* palette); // all 768 bytes, entry 0 first
void readPalette(uint8_t* palette);         // what the display shows now
void waitRetraceStart();                    // returns at once while the retrace status is true
void waitRetraceEnd();                      // returns at once while it is false
void waitNextRetrace();                     // the beginning of the next retrace
// A whole retrace, start then end: what a frame waits for so that each frame,
// however quickly drawn, has a refresh of its own.
void waitWholeRetrace();
// Called by the fatal flash as it begins: from then on the window and the
// page say, over the screen and not in it, that any key ends the game.
void promptForAnyKey();
// What the game waits for from the player, told by the title menu, the
// start of a game and the initials entry, so that the window and the page can
// offer their hints over the screen (never in it). Telling changes nothing
// the game does or shows.
enum class Awaiting : uint8_t {
    Nothing, // start-up, fades, text mode
    TitleMenu,
    Play,     // from the first key a game takes after its fade
    Initials, // a new record's three letters
};
void awaitFromPlayer(Awaiting what);
// Writes a line on the text screen (shown in text mode), scrolling as a terminal would.
void printText(const char* line);

// Keyboard. A press is the PC keyboard's scan code and the character code
// (0 for keys without a character).
struct KeyPress {
    uint8_t scan;
    uint8_t character;
};
constexpr uint8_t SCAN_ESC = 1;
constexpr uint8_t SCAN_Q = 16;
constexpr uint8_t SCAN_R = 19;
constexpr uint8_t SCAN_ENTER = 28;
constexpr uint8_t SCAN_SPACE = 57;
constexpr uint8_t SCAN_UP = 72;
constexpr uint8_t SCAN_LEFT = 75;
constexpr uint8_t SCAN_KEYPAD_5 = 76;
constexpr uint8_t SCAN_RIGHT = 77;
constexpr uint8_t SCAN_DOWN = 80;
constexpr uint8_t CHARACTER_ENTER = 13;
constexpr uint8_t CHARACTER_ESC = 27;

bool keyPending();  // the play loop's poll: may block while nothing can change
KeyPress readKey(); // waits for a press when none is pending
void flushKeys();

// Clock. Called by the piece turn (fall timer) and the start-up (seed).
uint32_t ticksSinceStart(); // 1193182 / 65536 ticks a second, never backwards
uint32_t timeOfDay();       // whole seconds

// Files: bare 8.3 names in the one directory chosen at start-up. The opens
// report failure as a negative handle; transfers report what they moved. A
// file created for writing replaces the old one only when it is closed, and
// closeFile says whether it was stored whole: a failed save never destroys the
// previous file. For a file read, it says whether every read went without
// error: a short file is no error, and reads past a failed one move nothing.
//
// Only regular files (or links to them) are read; anything else, a file
// without read permission or a player's file whose read fails is "found but
// unreadable".
// Such a file in the player's directory is never replaced by this run: its
// createForWriting fails with a message saying so.
using FileHandle = int;
FileHandle openForReading(const char* name);
FileHandle createForWriting(const char* name);
int readBytes(FileHandle handle, int count, void* destination);
int writeBytes(FileHandle handle, int count, const void* source);
void seekFromStart(FileHandle handle, int32_t offset);
bool closeFile(FileHandle handle);
// Why the last open failed, for the message that names the file.
const char* lastFileError();
// Called by the loaders after a failed openForReading: true when the file is
// there but unreadable, false when there is no such file at all.
bool lastOpenFoundTheFile();

[[noreturn]] void exitProgram(int code);
