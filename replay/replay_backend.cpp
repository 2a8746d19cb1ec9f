// The replaying machine: each backend call the game's machine layer makes is
// answered from a recording, in the same order as in the recorded run, so the
// game takes the same path and reads the same snapped clock. A window, when
// given, only paces the replay and shows it.

#include "replay/replay_backend.h"
#include "machine/backend.h"
#include "machine/file_services.h"
#include "machine/named_files.h"
#include "machine/quoted.h"
#include "machine/restart.h"
#include "machine/run.h"
#include "machine/timing.h"
#include "replay/recording.h"
#include "replay/replay_pace.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

bool stoppedAtCut = false;

// Beyond this the file cannot be a recording of a run on this machine.
constexpr size_t MAX_RECORDING_BYTES = size_t{1} << 30;
constexpr int STATUS_BAD_RECORDING = 2;
// The speeds a viewer can choose, by their digit keys.
constexpr int SPEEDS[] = {1, 2, 4, 8};
// The window dims a held replay: a hold that came and went faster than this
// would flash more than three times a second.
constexpr int64_t HOLD_GAP_NS = NS_PER_SECOND / 3;

enum class Call { Clock, Wait, TimeOfDay };

// A clock read one step late, as a late run of plain calls ends. Made with
// the program, not on first use, so that a replay in a forked process takes
// no guard and registers no exit handler for it.
const RecordedOp LATE_BY_ONE{RecordedOp::Kind::Clock, false, false, 1, {}, 0};

const char* callName(Call call) {
    return call == Call::Clock  ? "a clock read"
           : call == Call::Wait ? "a poll or wait"
                                : "the time of day";
}

const char* opName(RecordedOp::Kind kind) {
    switch (kind) {
    case RecordedOp::Kind::Clock:
        return "a clock read";
    case RecordedOp::Kind::Input:
        return "keys or a quit";
    case RecordedOp::Kind::TimeOfDay:
        return "the time of day";
    case RecordedOp::Kind::End:
        return "the end of the run";
    case RecordedOp::Kind::Unkept:
        return "a save that was not kept";
    default:
        return "plain calls";
    }
}

class ReplayBackend;
ReplayBackend* liveReplay = nullptr;

class ReplayBackend : public Backend {
  public:
    ReplayBackend(const std::string& path, Backend* pace, Recording recording)
        : path_(path), pace_(pace), recording_(std::move(recording)) {
        liveReplay = this;
        catchUpFiles();
        if (pace_)
            pace_->showReplay(false, 1);
    }

    int64_t now() override {
        if (!pace_ && !ended_ && !looking_ && skipPlain())
            return last_ = predicted_ = snapped(predicted_);
        if (ended_ || looking_)
            return last_;
        int64_t t = readClock();
        pace(t);
        return t;
    }

    void sleepUntil(int64_t until, bool) override {
        if (!ended_ && skipPlain())
            predicted_ = std::max(predicted_, std::min(until, RECORDING_MAX_NS));
        else
            answerWait(until);
    }

    void poll() override {
        if (pace_ || ended_ || !skipPlain())
            answerPoll();
    }

    // A save is kept unless the recorded run could not keep it just here.
    bool keepFiles() override {
        if (ended_ || runLeft_ > 0 || late_ || next_ >= recording_.ops.size() ||
            recording_.ops[next_].kind != RecordedOp::Kind::Unkept)
            return true;
        next_++;
        catchUpFiles();
        return false;
    }

    uint32_t secondsOfDay() override {
        const RecordedOp* op = ended_ ? nullptr : take(Call::TimeOfDay);
        return op ? static_cast<uint32_t>(op->value) : 0;
    }

    // The window that paces a replay is given back at the exit.
    bool needsExitHandlers() override { return pace_ && pace_->needsExitHandlers(); }

    void look(bool looking) { looking_ = looking; }

    // The viewer's keys are the replay's controls, never the game's.
    bool letThrough(KeyPress press) {
        if (delivering_)
            return true;
        if (!pace_)
            return false;
        if (press.scan == SCAN_ESC || press.scan == SCAN_Q)
            stopAsked_ = true;
        else if (press.scan == SCAN_R)
            restartAsked_ = true;
        else if (press.scan == SCAN_SPACE && pace_->now() - lastHold_ >= HOLD_GAP_NS) {
            lastHold_ = pace_->now();
            pacing_.hold(!pacing_.held(), lastHold_, last_);
        } else if (const int* speed =
                       std::find(std::begin(SPEEDS), std::end(SPEEDS), press.character - '0');
                   speed != std::end(SPEEDS))
            pacing_.setSpeed(*speed, pace_->now(), last_);
        else
            return false;
        pace_->showReplay(pacing_.held(), pacing_.speed());
        return false;
    }

    // The recorded end comes first, then the one clock read the dumps see.
    void gameEnded() {
        if (ended_)
            return;
        ending_ = true;
        if (!stopping_) {
            bool atEnd = endReached_ || (runLeft_ == 0 && !late_ && next_ < recording_.ops.size() &&
                                         recording_.ops[next_].kind == RecordedOp::Kind::End);
            // A signal runs the game's shutdown, which ends the game early.
            if (!atEnd && quitRequested() && !recordedQuit_)
                std::fprintf(stderr, "kaplix: the replay of %s was stopped\n", path_.c_str());
            else if (!atEnd)
                std::fprintf(stderr, "kaplix: %s: the game ended before its recording did\n",
                             path_.c_str());
            else if (!endReached_)
                next_++;
            predicted_ = last_;
            if (runLeft_ > 0 || late_ || next_ < recording_.ops.size())
                readClock();
            if (!recording_.closed)
                std::fprintf(stderr, "kaplix: %s: %s, after the end of the run\n", path_.c_str(),
                             recording_.problem.c_str());
        }
        ended_ = true;
    }

  private:
    // A call that may bring something: kept out of line, so that the plain
    // calls, nearly all of them, cost a compare and a count.
    [[gnu::noinline]] void answerWait(int64_t until) {
        if (ended_)
            return;
        if (const RecordedOp* op = take(Call::Wait))
            deliver(*op);
        else
            predicted_ = std::max(predicted_, std::min(until, RECORDING_MAX_NS));
        endIfTheClockRanOut();
    }

    [[gnu::noinline]] void answerPoll() {
        if (pace_) {
            pace_->poll();
            stopIfAsked();
        }
        if (ended_)
            return;
        if (const RecordedOp* op = take(Call::Wait))
            deliver(*op);
        endIfTheClockRanOut();
    }

    // The files as the recorded run read them: each reading stands from the
    // point the run reached it, once the calls before it are replayed.
    void catchUpFiles() {
        if (runLeft_ > 0 || late_)
            return;
        while (nextFile_ < recording_.files.size() &&
               recording_.files[nextFile_].beforeOp <= next_) {
            const RecordedFile& file = recording_.files[nextFile_++];
            updatePlayerFile({file.name, file.bytes});
        }
    }

    const RecordedOp* take(Call call) {
        const RecordedOp* op = takeOp(call);
        catchUpFiles();
        return op;
    }

    // A plain call with more plain ones after it brings no file, no end and
    // no key: counting it is all it does.
    bool skipPlain() {
        if (runLeft_ <= 1)
            return false;
        runLeft_--;
        return true;
    }

    // The next call's outcome: nullptr for a plain one.
    const RecordedOp* takeOp(Call call) {
        for (;;) {
            if (runLeft_ > 0) {
                runLeft_--;
                if (call == Call::TimeOfDay)
                    outOfStep(call, RecordedOp::Kind::Plain);
                return nullptr;
            }
            if (late_) {
                late_ = false;
                if (call != Call::Clock)
                    outOfStep(call, RecordedOp::Kind::Clock);
                return call == Call::Clock ? &LATE_BY_ONE : nullptr;
            }
            if (next_ == recording_.ops.size()) {
                ranOut();
                return nullptr;
            }
            const RecordedOp& op = recording_.ops[next_++];
            at_ = op.offset;
            switch (op.kind) {
            case RecordedOp::Kind::Plain:
                runLeft_ = op.value;
                continue;
            case RecordedOp::Kind::PlainLate:
                runLeft_ = op.value;
                late_ = true;
                continue;
            case RecordedOp::Kind::Clock:
                return call == Call::Clock ? &op : outOfStep(call, op.kind);
            case RecordedOp::Kind::Input:
                return call == Call::Wait ? &op : outOfStep(call, op.kind);
            case RecordedOp::Kind::TimeOfDay:
                return call == Call::TimeOfDay ? &op : outOfStep(call, op.kind);
            case RecordedOp::Kind::End:
            case RecordedOp::Kind::Unkept:
                return outOfStep(call, op.kind);
            }
        }
    }

    int64_t readClock() {
        const RecordedOp* op = take(Call::Clock);
        int64_t steps = op ? op->value : 0;
        int64_t t = snapped(predicted_);
        if (steps != 0) {
            // The reader bounds steps by the steps of the whole clock: no overflow.
            int64_t count = clockStepCount(predicted_) + steps;
            if (count < clockStepCount(last_))
                return damaged("a clock read no earlier than the one before");
            t = clockStepAtCount(count, steps > 0 ? predicted_ : last_);
            if (t < 0)
                return damaged("a clock read within 146 years");
        }
        last_ = predicted_ = t;
        return t;
    }

    // The game reads the clock many times between two of its instants, so
    // the last snap is kept.
    int64_t snapped(int64_t ns) {
        if (ns != snapFrom_) {
            snapFrom_ = ns;
            snapTo_ = clockStep(ns);
        }
        return snapTo_;
    }

    void deliver(const RecordedOp& op) {
        delivering_ = true;
        for (KeyPress press : op.keys)
            pushKeyPress(press);
        delivering_ = false;
        if (op.store)
            storeNow();
        if (op.quit) {
            recordedQuit_ = true;
            requestQuit();
        }
    }

    // A headless run that reached its end time ends inside the wait where it
    // did so; the replay does the same there.
    void endIfTheClockRanOut() {
        if (runLeft_ == 0 && !late_ && next_ < recording_.ops.size() &&
            recording_.ops[next_].kind == RecordedOp::Kind::End &&
            recording_.ops[next_].value == 1) {
            next_++;
            endReached_ = true;
            endRun(EndReason::EndTime, 0);
        }
    }

    // Held, or far ahead, the wait looks at the viewer's keys at each of
    // the window's refreshes.
    void pace(int64_t t) {
        if (!pace_)
            return;
        for (;;) {
            int64_t now = pace_->now(), due = pacing_.due(t);
            if (now >= due)
                return;
            pace_->sleepUntil(std::min(due, refreshStart(refreshIndex(now) + 1)), false);
            stopIfAsked();
        }
    }

    // A run seen again from the start is a fresh process: nothing of this
    // one carries over, and this one writes no dumps.
    void stopIfAsked() {
        if (stopping_ || ending_)
            return;
        if (restartAsked_)
            restartProgram();
        if (!(stopAsked_ || (quitRequested() && !recordedQuit_)))
            return;
        std::fprintf(stderr, "kaplix: the replay of %s was stopped\n", path_.c_str());
        stop(0);
    }

    void ranOut() {
        if (ending_)
            return;
        if (recording_.closed)
            std::fprintf(stderr, "kaplix: %s: the run goes on past the end of its recording\n",
                         path_.c_str());
        else
            std::fprintf(stderr, "kaplix: %s: %s; the replay stops there\n", path_.c_str(),
                         recording_.problem.c_str());
        stoppedAtCut = !recording_.closed;
        stop(STATUS_BAD_RECORDING);
    }

    const RecordedOp* outOfStep(Call call, RecordedOp::Kind held) {
        if (ending_)
            return nullptr;
        std::fprintf(
            stderr,
            "kaplix: %s: offset %zu: expected %s, the game made %s: the replay went out of "
            "step with its recording\n",
            path_.c_str(), at_, opName(held), callName(call));
        stop(STATUS_BAD_RECORDING);
    }

    int64_t damaged(const char* expected) {
        if (ending_)
            return last_;
        std::fprintf(stderr, "kaplix: %s: offset %zu: expected %s\n", path_.c_str(), at_, expected);
        stop(STATUS_BAD_RECORDING);
    }

    [[noreturn]] void stop(int status) {
        stopping_ = true;
        endRun(EndReason::ReplayStopped, status);
    }

    std::string path_;
    Backend* pace_;
    Recording recording_;
    size_t next_ = 0;
    size_t nextFile_ = 0;
    size_t at_ = 0;
    int64_t runLeft_ = 0;
    bool late_ = false;
    int64_t last_ = 0;
    int64_t predicted_ = 0;
    int64_t snapFrom_ = -1; // the last time snapped, and the step it snapped to
    int64_t snapTo_ = 0;
    bool delivering_ = false;
    bool recordedQuit_ = false;
    bool stopAsked_ = false;
    bool restartAsked_ = false;
    ReplayPace pacing_;
    int64_t lastHold_ = -HOLD_GAP_NS;
    bool stopping_ = false;
    bool ending_ = false;
    bool endReached_ = false;
    bool ended_ = false;
    bool looking_ = false;
};

bool replayKey(KeyPress press) {
    return liveReplay->letThrough(press);
}

std::string loadedName; // for the messages
Recording loaded;

} // namespace

bool loadReplay(const ReplaySetup& setup, std::string& error) {
    const std::string& name = setup.name.empty() ? setup.path : setup.name;
    std::string bytes, why;
    bool found = false;
    if (!readNamedFile(setup.path, MAX_RECORDING_BYTES, bytes, found, why)) {
        error = "cannot read the recording " + name + ": " + why;
        return false;
    }
    return loadReplayBytes(bytes, setup, error);
}

bool loadReplayBytes(const std::string& bytes, const ReplaySetup& setup, std::string& error) {
    const std::string& name = setup.name.empty() ? setup.path : setup.name;
    Recording& recording = loaded;
    if (!parseRecording(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), recording)) {
        error = name + ": " + recording.problem;
        return false;
    }
    if (recording.formatVersion < RECORDING_FORMAT_VERSION)
        std::fprintf(stderr,
                     "kaplix: %s is a recording of format version %d, which has no checks: "
                     "damage in it can go unnoticed\n",
                     name.c_str(), recording.formatVersion);
    if (recording.programVersion != setup.programVersion)
        std::fprintf(stderr,
                     "kaplix: %s was recorded by kaplix %s, this is %s: the replay may not follow "
                     "it\n",
                     name.c_str(), quoted(recording.programVersion).c_str(),
                     setup.programVersion.c_str());
    // The replay backend hands the readings over as the run reaches them.
    usePlayerFiles({});
    loadedName = name;
    return true;
}

Backend* createReplayBackend(Backend* pace) {
    Backend* replay = new ReplayBackend(loadedName, pace, std::move(loaded));
    setKeyHook(replayKey);
    return replay;
}

void replayGameEnded() {
    if (liveReplay)
        liveReplay->gameEnded();
}

void lookAtReplay(bool looking) {
    if (liveReplay)
        liveReplay->look(looking);
}

bool replayStoppedAtCut() {
    return stoppedAtCut;
}
