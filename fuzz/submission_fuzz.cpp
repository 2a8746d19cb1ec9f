// libFuzzer target: the server's side of a submission's verification. Any
// bytes the verifier child may write (a hostile recording steers the game
// that writes them) are read without a crash or a hang: a report of the
// expected shape gives its games, anything else a refusal or a failure with
// a reason.

#include "server/verification.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Verdict verdict = readVerifierReport(std::string(reinterpret_cast<const char*>(data), size));
    if (verdict.kind != Verdict::Kind::Games && verdict.reason.empty())
        std::abort();
    if (verdict.kind == Verdict::Kind::Games && !verdict.reason.empty())
        std::abort();
    return 0;
}
