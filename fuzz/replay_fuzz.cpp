// libFuzzer target: any bytes given to the recording reader must be read
// without a crash, an out-of-bounds read or a hang, and either refused or
// read up to a named offset.

#include "replay/crc32.h"
#include "replay/recording.h"

#include <cstdlib>
#include <string>

namespace {

void check(const uint8_t* data, size_t size) {
    Recording recording;
    bool usable = parseRecording(data, size, recording);
    // A recording that is not whole always says where it stops.
    if ((!usable || !recording.closed) && recording.problem.rfind("offset ", 0) != 0)
        std::abort();
    for (const RecordedOp& op : recording.ops)
        if (op.offset >= size)
            std::abort();
}

void addChunk(std::string& file, const uint8_t* events, size_t size) {
    if (size == 0)
        return;
    for (uint32_t value : {uint32_t(size), uint32_t(size ^ 0xFFFF)}) {
        file += static_cast<char>(value & 0xFF);
        file += static_cast<char>(value >> 8);
    }
    file.append(reinterpret_cast<const char*>(events), size);
    uint32_t crc = crc32Update(0, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    for (int i = 0; i < 4; i++)
        file += static_cast<char>(crc >> (8 * i) & 0xFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(data, size);
    // The same bytes as the events of a checked recording, in two chunks cut
    // where the first byte says: its checks hold, so the events are read.
    if (size > 0 && size <= 0xFFFF) {
        std::string file = RecordingEncoder("fuzz", {}).take();
        size_t cut = 1 + data[0] % size;
        addChunk(file, data + 1, cut - 1);
        addChunk(file, data + cut, size - cut);
        check(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    }
    return 0;
}
