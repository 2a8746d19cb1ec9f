// libFuzzer target: any bytes given to the recording reader must be read
// without a crash, an out-of-bounds read or a hang, and either refused or
// read up to a named offset.

#include "replay/recording.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Recording recording;
    bool usable = parseRecording(data, size, recording);
    // A recording that is not whole always says where it stops.
    if ((!usable || !recording.closed) && recording.problem.rfind("offset ", 0) != 0)
        std::abort();
    for (const RecordedOp& op : recording.ops)
        if (op.offset >= size)
            std::abort();
    return 0;
}
