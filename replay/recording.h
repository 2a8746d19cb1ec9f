// Recordings of runs: what the game observed from the machine that did not
// come from the game itself, call by call, so that a replay gives the same
// run. The byte format is described in docs/replay-format.md; this header is
// the one place that writes and reads it. Nothing here touches a file or the
// backends: the recording and replay backends do.
#pragma once

#include "machine/machine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Version 1, without checks, is still read; the replay warns of it.
constexpr uint16_t RECORDING_FORMAT_VERSION = 2;

// A recorded run's clock reads are snapped back to the latest refresh start,
// retrace end or tick start, the only instants at which anything the machine
// layer decides can change. Times past this are refused as damage.
constexpr int64_t RECORDING_MAX_NS = int64_t{1} << 62;
int64_t clockStep(int64_t ns);      // the latest such instant <= ns
int64_t clockStepCount(int64_t ns); // how many lie in 0..ns, counted with repeats
int64_t clockStepAtCount(int64_t count, int64_t from); // the earliest with at least count, >= from

// What one backend call brought, other than what the clock model predicts.
struct RecordedOp {
    enum class Kind : uint8_t {
        Plain,     // value calls that brought nothing unpredicted
        PlainLate, // value plain calls, then a clock read one step later than predicted
        Clock,     // a clock read value steps away from the prediction
        Input,     // a poll or wait that took keys (keys), perhaps a quit or a store
        TimeOfDay, // a time of day read: value seconds
        End,       // the run ended: value is 0 for an exit, 1 for the end of a headless clock
        Unkept,    // a save the machine could not keep (the page's storage refused it)
    };
    Kind kind = Kind::Plain;
    bool quit = false;
    bool store = false; // the page stored the files during this call
    int64_t value = 0;
    std::vector<KeyPress> keys;
    size_t offset = 0; // where it starts in the file, for messages
};

struct RecordedFile {
    std::string name;
    std::string bytes;
    size_t beforeOp = 0; // how many ops came before it: where the run read it
};

struct Recording {
    uint16_t formatVersion = 0;
    std::string programVersion;
    std::vector<std::string> arguments; // the recorded command line, for people
    std::vector<RecordedFile> files;    // the player's files as the run read them, in order
    std::vector<RecordedOp> ops;
    bool closed = false; // the closing mark was reached: the file is whole
    // When not closed: "offset N: expected X" where the readable part stops,
    // or "offset N: the recording is damaged: ..." where a check failed.
    std::string problem;
};

// Reads a recording from memory, never past size. False when even the start
// of the file cannot be used (problem says why); otherwise every op up to the
// first damage, with problem naming it when the file is not whole.
bool parseRecording(const uint8_t* data, size_t size, Recording& recording);

// Whether a file's first bytes (RECORDING_MARK_BYTES, or all it holds if
// fewer) are a recording's mark, of any format version: the check that
// --record replaces only a recording.
constexpr size_t RECORDING_MARK_BYTES = 8;
bool startsAsRecording(const std::string& head);

// Builds the bytes of a recording as the run goes; the recording backend
// takes them out with take() and writes them to its file.
class RecordingEncoder {
  public:
    RecordingEncoder(const std::string& programVersion, const std::vector<std::string>& arguments);
    void plain() { run_++; }
    void clock(int64_t steps);
    void input(const std::vector<KeyPress>& keys, bool quit, bool store);
    void timeOfDay(uint32_t seconds);
    void file(const std::string& name, const std::string& bytes);
    void unkept();
    void end(int reason);
    void close();
    // Everything encoded since the last take, the pending run of plain calls
    // included, as whole chunks: each take() can end a cut file that reads.
    std::string take();

  private:
    void endRun();
    void varint(uint64_t value);
    void emit(const std::string& bytes);
    void emitNumber(uint32_t value, size_t bytes);
    void emitCheck();
    std::string bytes_; // events not yet in a chunk
    std::string out_;   // the file's bytes not yet taken
    uint32_t crc_ = 0;  // of every byte of the file so far
    uint64_t run_ = 0;
};
