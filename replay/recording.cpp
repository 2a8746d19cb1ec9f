#include "replay/recording.h"

#include "machine/timing.h"
#include "replay/crc32.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

const char MAGIC[RECORDING_MARK_BYTES] = {'K', 'A', 'P', 'L', 'I', 'X', 'R', 'P'};

// Event codes. A plain call is one whose clock read lands in the predicted
// step and whose poll or wait brought nothing; runs of them cost a byte.
constexpr uint8_t OP_RUN_LAST = 0x7F; // 0x00-0x7F: a run of 1 to 128 plain calls
constexpr uint8_t OP_RUN_LATE = 0x80; // 0x80-0xBF: 0 to 63 plain calls, then one step late
constexpr uint8_t OP_RUN_LATE_LAST = 0xBF;
constexpr uint8_t OP_LONG_RUN = 0xC0;
constexpr uint8_t OP_CLOCK = 0xC1;
constexpr uint8_t OP_INPUT = 0xC2;
constexpr uint8_t OP_TIME_OF_DAY = 0xC3;
constexpr uint8_t OP_FILE = 0xC4;
constexpr uint8_t OP_END = 0xC5;
constexpr uint8_t OP_CLOSE = 0xC6;
constexpr uint8_t OP_UNKEPT = 0xC7;
constexpr uint8_t INPUT_QUIT = 1;
constexpr uint8_t INPUT_STORE = 2;

constexpr uint64_t SHORT_RUN = 128;
constexpr uint64_t LATE_RUN = 64;

// Version 1 has no checks; from version 2 the header ends in a check and the
// events come in chunks: a length, its complement, the events, and a check.
constexpr uint16_t FIRST_CHECKED_VERSION = 2;
constexpr size_t CHECK_BYTES = 4;
constexpr size_t LENGTH_BYTES = 2;
constexpr size_t CHUNK_HEAD_BYTES = 2 * LENGTH_BYTES;
constexpr size_t MAX_CHUNK_BYTES = 0xFFFF; // all ones in the length: its complement's mask

// A wait moves the clock at least one step (the machine layer waits only
// for a later refresh, retrace end or tick), and between two waits the game
// makes a few dozen calls at most, fifteen buffered keys included: this is
// more than ten times that.
constexpr int64_t CALLS_PER_STEP = 1024;

// Far above anything a run writes; a larger length is damage, not a record.
constexpr uint64_t MAX_VERSION_BYTES = 64;
constexpr uint64_t MAX_ARGUMENTS = 256;
constexpr uint64_t MAX_ARGUMENT_BYTES = 4096;
constexpr uint64_t MAX_FILE_NAME = 12;
constexpr uint64_t MAX_FILE_BYTES = 65536;
constexpr size_t MAX_FILES = 16;
constexpr uint64_t MAX_KEYS = 65535;
constexpr uint64_t MAX_SECONDS = 0xFFFFFFFFu;
constexpr int END_REASONS = 2;

int64_t nextStep(int64_t step) {
    return std::min({refreshStart(refreshIndex(step) + 1), tickStart(tickCount(step) + 1),
                     retraceEnd(retracesEndedBy(step))});
}

uint64_t zigzag(int64_t value) {
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}

int64_t unzigzag(uint64_t value) {
    return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

std::string hexByte(uint8_t byte) {
    const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

bool isBareFileName(const std::string& name) {
    if (name.empty() || name.size() > MAX_FILE_NAME)
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

// The events as read from the file: in one piece after a version 1 header,
// else joined from the chunks whose checks hold. Offsets into the events map
// back to the file's for messages.
struct Events {
    std::string bytes;
    std::vector<size_t> starts;     // where each chunk's events begin in bytes
    std::vector<size_t> fileStarts; // and in the file
    size_t fileEnd = 0;             // after the last whole chunk
    std::string stop;               // why the chunks stop before the end of the file, if they do

    size_t fileOffset(size_t at) const {
        if (at >= bytes.size())
            return fileEnd;
        size_t chunk = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
        return fileStarts[chunk] + (at - starts[chunk]);
    }
};

// Reads forward through the buffer; the first failure is kept with its
// offset, and every read after it fails too. Over the events, the end of
// the buffer is where the chunks stopped, for the reason they did.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit Reader(const Events& events)
        : data_(reinterpret_cast<const uint8_t*>(events.bytes.data())), size_(events.bytes.size()),
          events_(&events) {}

    size_t offset() const { return at_; }
    bool atEnd() const { return at_ == size_; }
    bool failed() const { return !problem_.empty(); }
    const std::string& problem() const { return problem_; }

    bool fail(size_t offset, const std::string& expected) {
        if (problem_.empty())
            problem_ = "offset " + std::to_string(events_ ? events_->fileOffset(offset) : offset) +
                       ": expected " + expected;
        return false;
    }

    bool failAtEnd(size_t offset, const std::string& expected) {
        if (problem_.empty() && events_ && !events_->stop.empty())
            problem_ = events_->stop;
        return fail(offset, expected + ", found the end of the file");
    }

    bool byte(uint8_t& value, const char* what) {
        if (failed())
            return false;
        if (at_ >= size_)
            return failAtEnd(at_, what);
        value = data_[at_++];
        return true;
    }

    bool varint(uint64_t& value, const char* what, uint64_t max) {
        size_t start = at_;
        value = 0;
        for (int shift = 0;; shift += 7) {
            uint8_t b = 0;
            if (!byte(b, what))
                return false;
            // The tenth byte may hold only the top bit of 64.
            if (shift == 63 && b > 1)
                return fail(start, std::string(what) + " in at most 64 bits");
            value |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        if (value > max)
            return fail(start, std::string(what) + " of at most " + std::to_string(max) +
                                   ", found " + std::to_string(value));
        return true;
    }

    bool bytes(std::string& value, uint64_t count, const char* what) {
        if (failed())
            return false;
        if (count > size_ - at_) {
            if (events_ && !events_->stop.empty())
                return failAtEnd(at_, what);
            return fail(at_, std::to_string(count) + " bytes of " + what + ", found " +
                                 std::to_string(size_ - at_));
        }
        value.assign(reinterpret_cast<const char*>(data_ + at_), count);
        at_ += count;
        return true;
    }

    bool text(std::string& value, uint64_t max, const char* what) {
        uint64_t length = 0;
        return varint(length, what, max) && bytes(value, length, what);
    }

  private:
    const uint8_t* data_;
    size_t size_;
    const Events* events_ = nullptr;
    size_t at_ = 0;
    std::string problem_;
};

uint32_t littleEndian(const uint8_t* bytes, size_t count) {
    uint32_t value = 0;
    for (size_t i = count; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

std::string damaged(size_t offset, const std::string& what) {
    return "offset " + std::to_string(offset) + ": the recording is damaged: " + what;
}

// Each check is the CRC-32 of every byte of the file before it, so a chunk
// that is lost, repeated or moved fails as surely as a flipped bit. A chunk
// cut short by the end of the file is where a cut recording stops.
Events readChunks(const uint8_t* data, size_t size, size_t at) {
    Events events;
    uint32_t crc = crc32Update(0, data, at);
    while (at < size) {
        if (size - at < CHUNK_HEAD_BYTES) {
            events.stop = "offset " + std::to_string(at) +
                          ": expected the length of a chunk, found the end of the file";
            break;
        }
        size_t length = littleEndian(data + at, LENGTH_BYTES);
        if ((length ^ MAX_CHUNK_BYTES) != littleEndian(data + at + LENGTH_BYTES, LENGTH_BYTES)) {
            events.stop =
                damaged(at, "the length of the chunk there does not match its complement");
            break;
        }
        if (length == 0) {
            events.stop = damaged(at, "the chunk there is empty");
            break;
        }
        size_t rest = size - at - CHUNK_HEAD_BYTES;
        if (rest < length + CHECK_BYTES) {
            events.stop = "offset " + std::to_string(at) + ": expected a chunk of " +
                          std::to_string(length + CHECK_BYTES) + " bytes, found " +
                          std::to_string(rest);
            break;
        }
        size_t checkAt = at + CHUNK_HEAD_BYTES + length;
        crc = crc32Update(crc, data + at, checkAt - at);
        if (littleEndian(data + checkAt, CHECK_BYTES) != crc) {
            events.stop = damaged(at, "the chunk there does not match its check");
            break;
        }
        crc = crc32Update(crc, data + checkAt, CHECK_BYTES);
        events.starts.push_back(events.bytes.size());
        events.fileStarts.push_back(at + CHUNK_HEAD_BYTES);
        events.bytes.append(reinterpret_cast<const char*>(data + at + CHUNK_HEAD_BYTES), length);
        at = checkAt + CHECK_BYTES;
    }
    events.fileEnd = at;
    return events;
}

// The most plain calls one run can hold: the recorder ends a run at least
// once a second of clock reads, and its last wait lasts a tick at most.
int64_t longestRun() {
    static const int64_t calls =
        CALLS_PER_STEP * (clockStepCount(NS_PER_SECOND + tickStart(1)) + 2);
    return calls;
}

// The most steps a clock read can lie from its prediction within a run.
uint64_t farthestClockStep() {
    static const uint64_t steps = static_cast<uint64_t>(clockStepCount(RECORDING_MAX_NS));
    return steps;
}

bool readHeader(Reader& in, Recording& recording) {
    std::string magic;
    if (!in.bytes(magic, sizeof MAGIC, "the mark of a kaplix recording") ||
        std::memcmp(magic.data(), MAGIC, sizeof MAGIC) != 0)
        return in.fail(0, "the mark KAPLIXRP of a kaplix recording");
    uint8_t low = 0, high = 0;
    if (!in.byte(low, "the format version") || !in.byte(high, "the format version"))
        return false;
    recording.formatVersion = static_cast<uint16_t>(low | high << 8);
    if (recording.formatVersion == 0 || recording.formatVersion > RECORDING_FORMAT_VERSION)
        return in.fail(sizeof MAGIC, "format version " + std::to_string(RECORDING_FORMAT_VERSION) +
                                         " or earlier, found " +
                                         std::to_string(recording.formatVersion));
    uint64_t count = 0;
    if (!in.text(recording.programVersion, MAX_VERSION_BYTES, "the program version") ||
        !in.varint(count, "the number of arguments", MAX_ARGUMENTS))
        return false;
    for (uint64_t i = 0; i < count; i++) {
        std::string argument;
        if (!in.text(argument, MAX_ARGUMENT_BYTES, "an argument"))
            return false;
        recording.arguments.push_back(argument);
    }
    return true;
}

bool readFileOp(Reader& in, size_t start, Recording& recording) {
    RecordedFile file;
    if (!in.text(file.name, MAX_FILE_NAME, "a file name"))
        return false;
    if (!isBareFileName(file.name))
        return in.fail(start + 1, "a plain 8.3 file name");
    if (!in.text(file.bytes, MAX_FILE_BYTES, "the file's bytes"))
        return false;
    if (recording.files.size() == MAX_FILES)
        return in.fail(start, "at most " + std::to_string(MAX_FILES) + " files");
    file.beforeOp = recording.ops.size();
    recording.files.push_back(file);
    return true;
}

// One event; false at the closing mark, at the end of the data or at damage.
bool readOp(Reader& in, const Events& events, Recording& recording) {
    size_t start = in.offset();
    if (in.atEnd())
        return in.failAtEnd(start, "an event or the closing mark");
    uint8_t code = 0;
    in.byte(code, "an event");
    RecordedOp op;
    op.offset = events.fileOffset(start);
    uint64_t value = 0;
    if (code <= OP_RUN_LAST) {
        op.value = code + 1;
    } else if (code <= OP_RUN_LATE_LAST) {
        op.kind = RecordedOp::Kind::PlainLate;
        op.value = code - OP_RUN_LATE;
    } else if (code == OP_LONG_RUN) {
        if (!in.varint(value, "the length of a run", static_cast<uint64_t>(longestRun())))
            return false;
        if (value == 0)
            return in.fail(start + 1, "a run of at least one call");
        op.value = static_cast<int64_t>(value);
    } else if (code == OP_CLOCK) {
        op.kind = RecordedOp::Kind::Clock;
        if (!in.varint(value, "a clock step", 2 * farthestClockStep()))
            return false;
        op.value = unzigzag(value);
    } else if (code == OP_INPUT) {
        op.kind = RecordedOp::Kind::Input;
        uint8_t flags = 0;
        if (!in.byte(flags, "the input flags"))
            return false;
        if (flags & ~(INPUT_QUIT | INPUT_STORE))
            return in.fail(start + 1, "input flags 0 to 3, found " + hexByte(flags));
        op.quit = flags & INPUT_QUIT;
        op.store = flags & INPUT_STORE;
        std::string pairs;
        if (!in.varint(value, "the number of keys", MAX_KEYS) ||
            !in.bytes(pairs, value * 2, "key presses"))
            return false;
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            op.keys.push_back({static_cast<uint8_t>(pairs[i]), static_cast<uint8_t>(pairs[i + 1])});
    } else if (code == OP_TIME_OF_DAY) {
        op.kind = RecordedOp::Kind::TimeOfDay;
        if (!in.varint(value, "the time of day", MAX_SECONDS))
            return false;
        op.value = static_cast<int64_t>(value);
    } else if (code == OP_FILE) {
        return readFileOp(in, start, recording);
    } else if (code == OP_END) {
        op.kind = RecordedOp::Kind::End;
        uint8_t reason = 0;
        if (!in.byte(reason, "the end reason"))
            return false;
        if (reason >= END_REASONS)
            return in.fail(start + 1, "end reason 0 or 1, found " + std::to_string(reason));
        op.value = reason;
    } else if (code == OP_UNKEPT) {
        op.kind = RecordedOp::Kind::Unkept;
    } else if (code == OP_CLOSE) {
        if (!in.atEnd() || !events.stop.empty())
            return in.fail(in.offset(), "nothing after the closing mark");
        recording.closed = true;
        return false;
    } else {
        return in.fail(start, "an event code, found " + hexByte(code));
    }
    recording.ops.push_back(std::move(op));
    return true;
}

} // namespace

int64_t clockStepCount(int64_t ns) {
    return refreshIndex(ns) + 1 + tickCount(ns) + 1 + retracesEndedBy(ns);
}

// A retrace ends inside its own refresh, so the latest retrace end by ns is
// either its refresh's or lies before that refresh's start: one refresh
// index serves both.
int64_t clockStep(int64_t ns) {
    int64_t refresh = refreshIndex(ns);
    int64_t end = retraceEnd(refresh);
    int64_t refreshStep = ns >= end ? end : refreshStart(refresh);
    return std::max(refreshStep, tickStart(tickCount(ns)));
}

// A few steps are walked one by one, the usual case; a long wait is found by
// halving, so no count, however large, costs more than 62 rounds.
int64_t clockStepAtCount(int64_t count, int64_t from) {
    constexpr int WALKED_STEPS = 64;
    int64_t step = clockStep(from);
    for (int i = 0; i < WALKED_STEPS; i++) {
        if (clockStepCount(step) >= count)
            return step;
        step = nextStep(step);
    }
    if (clockStepCount(RECORDING_MAX_NS) < count)
        return -1;
    int64_t low = step, high = RECORDING_MAX_NS;
    while (low < high) {
        int64_t middle = low + (high - low) / 2;
        if (clockStepCount(middle) >= count)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

bool parseRecording(const uint8_t* data, size_t size, Recording& recording) {
    recording = Recording();
    Reader header(data, size);
    if (!readHeader(header, recording)) {
        recording.problem = header.problem();
        return false;
    }
    size_t at = header.offset();
    Events events;
    if (recording.formatVersion >= FIRST_CHECKED_VERSION) {
        if (size - at < CHECK_BYTES) {
            recording.problem = "offset " + std::to_string(at) +
                                ": expected the check of the header, found the end of the file";
            return false;
        }
        if (littleEndian(data + at, CHECK_BYTES) != crc32Update(0, data, at)) {
            recording.problem =
                damaged(0, "its header does not match the check at offset " + std::to_string(at));
            return false;
        }
        events = readChunks(data, size, at + CHECK_BYTES);
    } else {
        events.bytes.assign(reinterpret_cast<const char*>(data + at), size - at);
        events.starts = {0};
        events.fileStarts = {at};
        events.fileEnd = size;
    }
    Reader in(events);
    while (readOp(in, events, recording)) {
    }
    recording.problem = in.problem();
    return true;
}

RecordingEncoder::RecordingEncoder(const std::string& programVersion,
                                   const std::vector<std::string>& arguments) {
    bytes_.assign(MAGIC, sizeof MAGIC);
    bytes_ += static_cast<char>(RECORDING_FORMAT_VERSION & 0xFF);
    bytes_ += static_cast<char>(RECORDING_FORMAT_VERSION >> 8);
    std::string version = programVersion.substr(0, MAX_VERSION_BYTES);
    varint(version.size());
    bytes_ += version;
    size_t count = std::min<size_t>(arguments.size(), MAX_ARGUMENTS);
    varint(count);
    for (size_t i = 0; i < count; i++) {
        std::string argument = arguments[i].substr(0, MAX_ARGUMENT_BYTES);
        varint(argument.size());
        bytes_ += argument;
    }
    emit(bytes_);
    emitCheck();
    bytes_.clear();
}

void RecordingEncoder::emit(const std::string& bytes) {
    crc_ = crc32Update(crc_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    out_ += bytes;
}

void RecordingEncoder::emitNumber(uint32_t value, size_t bytes) {
    std::string encoded;
    for (size_t i = 0; i < bytes; i++)
        encoded += static_cast<char>(value >> (8 * i) & 0xFF);
    emit(encoded);
}

void RecordingEncoder::emitCheck() {
    emitNumber(crc_, CHECK_BYTES);
}

void RecordingEncoder::varint(uint64_t value) {
    while (value >= 0x80) {
        bytes_ += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    bytes_ += static_cast<char>(value);
}

void RecordingEncoder::endRun() {
    if (run_ == 0)
        return;
    if (run_ <= SHORT_RUN) {
        bytes_ += static_cast<char>(run_ - 1);
    } else {
        bytes_ += static_cast<char>(OP_LONG_RUN);
        varint(run_);
    }
    run_ = 0;
}

void RecordingEncoder::clock(int64_t steps) {
    if (steps == 0) {
        run_++;
        return;
    }
    // A wait woken a step late, past the short retrace, is the commonest
    // surprise of a window: it shares the byte of the run before it.
    if (steps == 1 && run_ < LATE_RUN) {
        bytes_ += static_cast<char>(OP_RUN_LATE + run_);
        run_ = 0;
        return;
    }
    endRun();
    bytes_ += static_cast<char>(OP_CLOCK);
    varint(zigzag(steps));
}

void RecordingEncoder::input(const std::vector<KeyPress>& keys, bool quit, bool store) {
    endRun();
    bytes_ += static_cast<char>(OP_INPUT);
    bytes_ += static_cast<char>((quit ? INPUT_QUIT : 0) | (store ? INPUT_STORE : 0));
    // Far more than a key script puts at one instant.
    size_t count = std::min<size_t>(keys.size(), MAX_KEYS);
    varint(count);
    for (size_t i = 0; i < count; i++) {
        bytes_ += static_cast<char>(keys[i].scan);
        bytes_ += static_cast<char>(keys[i].character);
    }
}

void RecordingEncoder::timeOfDay(uint32_t seconds) {
    endRun();
    bytes_ += static_cast<char>(OP_TIME_OF_DAY);
    varint(seconds);
}

void RecordingEncoder::file(const std::string& name, const std::string& bytes) {
    endRun();
    bytes_ += static_cast<char>(OP_FILE);
    varint(name.size());
    bytes_ += name;
    std::string kept = bytes.substr(0, MAX_FILE_BYTES);
    varint(kept.size());
    bytes_ += kept;
}

void RecordingEncoder::unkept() {
    endRun();
    bytes_ += static_cast<char>(OP_UNKEPT);
}

void RecordingEncoder::end(int reason) {
    endRun();
    bytes_ += static_cast<char>(OP_END);
    bytes_ += static_cast<char>(reason);
}

void RecordingEncoder::close() {
    endRun();
    bytes_ += static_cast<char>(OP_CLOSE);
}

// Nothing new makes no chunk: a flush with nothing to say costs nothing.
std::string RecordingEncoder::take() {
    endRun();
    for (size_t at = 0; at < bytes_.size(); at += MAX_CHUNK_BYTES) {
        size_t length = std::min(MAX_CHUNK_BYTES, bytes_.size() - at);
        emitNumber(static_cast<uint32_t>(length), LENGTH_BYTES);
        emitNumber(static_cast<uint32_t>(length ^ MAX_CHUNK_BYTES), LENGTH_BYTES);
        emit(bytes_.substr(at, length));
        emitCheck();
    }
    bytes_.clear();
    std::string taken;
    taken.swap(out_);
    return taken;
}

bool startsAsRecording(const std::string& head) {
    return head.compare(0, sizeof MAGIC, MAGIC, sizeof MAGIC) == 0;
}
