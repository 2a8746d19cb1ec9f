// The recording machine: any backend, with everything the game observes
// through it written to a file as the run goes. The machine layer decides
// only on which refresh, retrace or tick an instant falls in, so each clock
// read is handed on snapped back to the latest of those boundaries: the run
// goes exactly as it would unrecorded, and the file needs only how many
// boundaries each read lies from where the last wait was meant to end.

#include "replay/record_backend.h"
#include "machine/backend.h"
#include "machine/file_services.h"
#include "machine/named_files.h"
#include "machine/run.h"
#include "machine/timing.h"
#include "replay/recording.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

class RecordingBackend;
RecordingBackend* liveRecorder = nullptr;

class RecordingBackend : public Backend {
  public:
    RecordingBackend(Backend* inner, std::FILE* file, const RecordSetup& setup)
        : inner_(inner), file_(file), name_(setup.name.empty() ? setup.path : setup.name),
          encoder_(setup.programVersion, setup.arguments) {
        liveRecorder = this;
        write();
    }

    int64_t now() override {
        if (ended_)
            return endTime_;
        if (looking_)
            return last_;
        int64_t step = readClock();
        if (step - lastWrite_ >= NS_PER_SECOND) {
            lastWrite_ = step;
            write();
        }
        return step;
    }

    void sleepUntil(int64_t until, bool wakeOnKey) override {
        startCall(std::min(until, RECORDING_MAX_NS));
        inner_->sleepUntil(until, wakeOnKey);
        finishCall();
    }

    void poll() override {
        startCall(-1);
        inner_->poll();
        finishCall();
    }

    uint32_t secondsOfDay() override {
        uint32_t seconds = inner_->secondsOfDay();
        if (!ended_)
            encoder_.timeOfDay(seconds);
        return seconds;
    }

    bool needsExitHandlers() override { return inner_->needsExitHandlers(); }

    // Where the files are kept is the inner backend's business (the page's
    // storage); only a refusal is news to the game, and goes in the recording.
    bool keepFiles() override {
        bool kept = inner_->keepFiles();
        if (!kept && !ended_)
            note({true, {}, {}});
        return kept;
    }

    void pressed(KeyPress press) {
        if (inCall_)
            keys_.push_back(press);
    }

    void playerFile(const std::string& name, const std::string& bytes) {
        if (!ended_)
            note({false, name, bytes});
    }

    // The end handler runs from wherever the run ended, perhaps inside a
    // wait of the inner backend: that call is written first, then the end,
    // then the one clock read that every later read repeats.
    void end(EndReason reason) {
        if (ended_)
            return;
        finishCall();
        encoder_.end(reason == EndReason::EndTime ? 1 : 0);
        // The last wait may have been meant to last for ever.
        predicted_ = last_;
        endTime_ = readClock();
        ended_ = true;
        write();
    }

    void look(bool looking) {
        looking_ = looking;
        if (looking)
            write();
    }

    void close() {
        encoder_.close();
        write();
        if (std::fclose(file_) != 0 && !failed_)
            report(std::strerror(errno));
        file_ = nullptr;
    }

  private:
    // A file read or an unkept save; one during a store inside a call is
    // written after that call, where the replay makes the store.
    struct FileEvent {
        bool unkept;
        std::string name;
        std::string bytes;
    };

    void note(const FileEvent& event) {
        if (inCall_ && storing()) {
            duringStore_.push_back(event);
            return;
        }
        if (event.unkept)
            encoder_.unkept();
        else
            encoder_.file(event.name, event.bytes);
    }

    int64_t readClock() {
        int64_t step =
            std::max(clockStep(std::clamp<int64_t>(inner_->now(), 0, RECORDING_MAX_NS)), last_);
        encoder_.clock(clockStepCount(step) - clockStepCount(predicted_));
        last_ = predicted_ = step;
        return step;
    }

    void startCall(int64_t until) {
        inCall_ = !ended_;
        until_ = until;
    }

    // A call that brought nothing leaves the clock where the wait was meant
    // to end; keys, a quit or a store may have cut the wait short, so after
    // them the prediction stays at the last read.
    void finishCall() {
        if (!inCall_)
            return;
        inCall_ = false;
        bool quit = quitRequested() && !quitSeen_;
        quitSeen_ = quitSeen_ || quit;
        bool store = storesRun() != storesSeen_;
        storesSeen_ = storesRun();
        if (keys_.empty() && !quit && !store) {
            encoder_.plain();
            predicted_ = std::max(predicted_, until_);
            return;
        }
        encoder_.input(keys_, quit, store);
        keys_.clear();
        for (const FileEvent& event : duringStore_)
            note(event);
        duringStore_.clear();
        write();
    }

    // Flushed at once, so that a run killed outright leaves all but its last
    // second readable.
    void write() {
        std::string bytes = encoder_.take();
        if (failed_ || !file_)
            return;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
            std::fflush(file_) != 0) {
            report(std::strerror(errno));
            failed_ = true;
        }
    }

    // The game goes on: only the recording is lost.
    void report(const char* why) {
        std::fprintf(stderr, "kaplix: cannot write the recording %s: %s\n", name_.c_str(), why);
    }

    Backend* inner_;
    std::FILE* file_;
    std::string name_;
    RecordingEncoder encoder_;
    bool failed_ = false;
    bool inCall_ = false;
    int64_t until_ = -1;
    std::vector<KeyPress> keys_;
    bool quitSeen_ = false;
    int storesSeen_ = 0;
    std::vector<FileEvent> duringStore_;
    int64_t last_ = 0;
    int64_t predicted_ = 0;
    int64_t lastWrite_ = 0;
    bool ended_ = false;
    int64_t endTime_ = 0;
    bool looking_ = false;
};

bool recordKey(KeyPress press) {
    liveRecorder->pressed(press);
    return true;
}

void recordPlayerFile(const std::string& name, const std::string& bytes) {
    liveRecorder->playerFile(name, bytes);
}

} // namespace

Backend* createRecordingBackend(Backend* inner, const RecordSetup& setup, std::string& error) {
    int fd = openForWriting(setup.path, error);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!file) {
        if (fd >= 0) {
            error = std::strerror(errno);
            ::close(fd);
        }
        return nullptr;
    }
    Backend* recorder = new RecordingBackend(inner, file, setup);
    setKeyHook(recordKey);
    setPlayerFileObserver(recordPlayerFile);
    return recorder;
}

void endRecording(EndReason reason) {
    if (liveRecorder)
        liveRecorder->end(reason);
}

void closeRecording() {
    if (liveRecorder)
        liveRecorder->close();
}

void lookAtRecording(bool looking) {
    if (liveRecorder)
        liveRecorder->look(looking);
}
