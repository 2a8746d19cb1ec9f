// The machine without a window: a virtual clock that moves only while the
// game waits, and a script of timed key presses. Drawing and computing take
// no virtual time, so the same script gives the same run, byte for byte.

#include "backends/headless/headless_backend.h"
#include "machine/backend.h"
#include "machine/run.h"
#include "machine/timing.h"

#include <algorithm>

namespace {

class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(const HeadlessSetup& setup) : setup_(setup) {}

    int64_t now() override { return clock_; }

    void sleepUntil(int64_t until, bool wakeOnKey) override {
        int64_t target = until;
        if (wakeOnKey && nextKey_ < setup_.keys.size())
            target = std::min(target, std::max(clock_, setup_.keys[nextKey_].ns));
        if (target >= setup_.endNs) {
            clock_ = std::max(clock_, setup_.endNs);
            deliverDueKeys();
            endRun(EndReason::EndTime, 0);
        }
        clock_ = std::max(clock_, target);
        deliverDueKeys();
    }

    void poll() override { deliverDueKeys(); }

    bool needsExitHandlers() override { return false; }

    uint32_t secondsOfDay() override {
        return setup_.timeOfDay + static_cast<uint32_t>(clock_ / NS_PER_SECOND);
    }

  private:
    void deliverDueKeys() {
        while (nextKey_ < setup_.keys.size() && setup_.keys[nextKey_].ns <= clock_) {
            const ScriptedKey& key = setup_.keys[nextKey_++];
            if (key.quit)
                requestQuit();
            else
                pushKeyPress(key.press);
        }
    }

    HeadlessSetup setup_;
    size_t nextKey_ = 0;
    int64_t clock_ = 0;
};

} // namespace

Backend* createHeadlessBackend(const HeadlessSetup& setup) {
    return new HeadlessBackend(setup);
}
