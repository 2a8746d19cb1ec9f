/*
 * Has a child process replay a recording and turns what it writes back into a Verdict. A call
 * waits for a free turn, starts the child, sets its resource limits, then sends the recording and
 * collects the report over two pipes under a deadline. The child is reaped before its end and its
 * report are judged. The limits are shared by the calls and read without a lock, so they must be
 * set before threads start; the count of running children has its own mutex.
 */
#include "server/verification.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A report is a few hundred bytes a game; far more is a fault of the child.
constexpr size_t MAX_REPORT_BYTES = size_t{1} << 20;
// The child's own pipes and /dev/null, and what the replay opens: the
// pictures, one at a time.
constexpr rlim_t CHILD_OPEN_FILES = 16;
constexpr int READ_CHUNK = 65536;

VerifierLimits limits;
std::mutex turnMutex;
std::condition_variable turnFreed;
int running = 0;

// At most limits.parallel children at once: the others wait here.
class Turn {
  public:
    Turn() {
        std::unique_lock<std::mutex> lock(turnMutex);
        turnFreed.wait(lock, [] { return running < limits.parallel; });
        running++;
    }
    ~Turn() {
        {
            std::lock_guard<std::mutex> lock(turnMutex);
            running--;
        }
        // One turn came free, so waking one waiter is enough; the lock is already released, so the
        // waiter can take it.
        turnFreed.notify_one();
    }
};

// Set from here before the first byte of the recording is sent: until then
// the child, our own program, only waits on its input.
bool limit(pid_t child, int resource, rlim_t value) {
    rlimit bound{value, value};
    return prlimit(child, static_cast<__rlimit_resource>(resource), &bound, nullptr) == 0;
}

bool limitChild(pid_t child) {
    // A file size of 0 stops writes to files but not to a pipe, so the report still gets out; a
    // core size of 0 keeps a crash from leaving a dump.
    bool limited = limit(child, RLIMIT_CPU, static_cast<rlim_t>(limits.cpuSeconds)) &&
                   limit(child, RLIMIT_FSIZE, 0) && limit(child, RLIMIT_NOFILE, CHILD_OPEN_FILES) &&
                   limit(child, RLIMIT_CORE, 0);
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves far more address space than it uses:
    // its builds go without the memory limit.
    limited = limited && limit(child, RLIMIT_AS, static_cast<rlim_t>(limits.memoryBytes));
#endif
    return limited;
}

// posix_spawn rather than fork, so that a large server is not copied for
// each child: its pipes on 0 and 1, /dev/null on 2, nothing else, in the
// empty directory, no environment, every signal as the system has it.
pid_t spawnVerifier(int input, int output, int quiet, char** argv) {
    // The actions run in the child in the order they are added: the pipe ends must be on 0 and 1
    // before everything from 3 up is closed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, quiet, STDERR_FILENO);
    // Into the directory before its descriptor is closed with the others.
    posix_spawn_file_actions_addfchdir_np(&actions, limits.emptyDir);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // An ignored or blocked signal stays so across exec, so both are reset; without the two flags
    // these attributes would have no effect.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* environment[] = {nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, &attributes, argv, environment) != 0)
        child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

struct Pipe {
    // -1 marks an end that was never opened, which lets closeAll() run after a failed open().
    // There is no destructor: whoever opens the pipe closes both ends.
    int read = -1;
    int write = -1;
    bool open() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    void closeAll() {
        if (read >= 0)
            close(read);
        if (write >= 0)
            close(write);
        read = write = -1;
    }
};

Verdict failed(const std::string& reason) {
    Verdict verdict;
    verdict.kind = Verdict::Kind::Failed;
    verdict.reason = reason;
    return verdict;
}

// Feeds the recording in and takes the report out at once, so that neither
// pipe fills while the other waits; false past the wall-clock limit.
bool exchange(int input, int output, const std::string& bytes, std::string& report) {
    // This function closes input on each way out; output stays the caller's. True means only that
    // time did not run out: a read error or an oversized report also ends the loop with true.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds);
    // Nonblocking, so that a large write takes what fits and returns; a blocking one could hold
    // here while the child waits for its report to be read.
    fcntl(input, F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    if (bytes.empty()) {
        close(input);
        input = -1;
    }
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            if (input >= 0)
                close(input);
            return false;
        }
        pollfd fds[2] = {{output, POLLIN, 0}, {input, POLLOUT, 0}};
        int n = poll(fds, input >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (n < 0 && errno != EINTR)
            break;
        if (input >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t wrote = write(input, bytes.data() + sent, bytes.size() - sent);
            if (wrote > 0)
                sent += static_cast<size_t>(wrote);
            if (wrote < 0 && errno != EAGAIN && errno != EINTR)
                sent = bytes.size(); // the child closed its end: it has all it wants
            if (sent == bytes.size()) {
                // Closing is what lets the child begin: it reads until end of file before it
                // replays.
                close(input);
                input = -1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[READ_CHUNK];
            ssize_t got = read(output, chunk, sizeof chunk);
            if (got == 0)
                break;
            if (got > 0) {
                report.append(chunk, static_cast<size_t>(got));
                if (report.size() > MAX_REPORT_BYTES)
                    break;
            } else if (errno != EINTR && errno != EAGAIN) {
                break;
            }
        }
    }
    if (input >= 0)
        close(input);
    return true;
}

// A missing key throws from at(), a value that is no integer (12.5, "12", null) from here;
// readVerifierReport() catches both.
int64_t number(const nlohmann::json& game, const char* key) {
    const nlohmann::json& value = game.at(key);
    if (!value.is_number_integer())
        throw std::runtime_error(key);
    return value.get<int64_t>();
}

} // namespace

Verdict readVerifierReport(const std::string& report) {
    // With exceptions off, text that is not JSON, the empty string included, gives a discarded
    // value, which is no object.
    nlohmann::json answer = nlohmann::json::parse(report, nullptr, false);
    if (!answer.is_object())
        return failed("the verifier gave no report");
    Verdict verdict;
    if (answer.contains("refused") && answer["refused"].is_string()) {
        verdict.kind = Verdict::Kind::Refused;
        verdict.reason = answer["refused"].get<std::string>();
        return verdict;
    }
    if (!answer.contains("games") || !answer["games"].is_array())
        return failed("the verifier's report holds no games");
    try {
        for (const nlohmann::json& game : answer["games"]) {
            // Filled by position: the order must match the fields of GameResult.
            GameResult result{number(game, "score"),
                              number(game, "level"),
                              number(game, "rows"),
                              number(game, "startLevel"),
                              number(game, "pieces"),
                              number(game, "ms"),
                              std::nullopt};
            // The child writes null for later games of a run, and the field then stays empty.
            if (game.at("timeOfDay").is_number_unsigned())
                result.timeOfDay = game["timeOfDay"].get<uint32_t>();
            verdict.games.push_back(result);
        }
    } catch (const std::exception&) {
        return failed("the verifier's report is not as expected");
    }
    // Set last, once the whole report has been read. An empty games array is a valid answer.
    verdict.kind = Verdict::Kind::Games;
    return verdict;
}

int emptyWorkingDirectory() {
    const char* temporary = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over for /tmp. mkdtemp replaces the six X in place, so the
    // string must be writable and holds the real name afterwards.
    std::string pattern = std::string(temporary && temporary[0] == '/' ? temporary : "/tmp") +
                          "/kaplix-scores-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return -1;
    int fd = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // rmdir may change errno, and the caller needs the one from open.
    int saved = errno;
    rmdir(pattern.c_str());
    errno = saved;
    return fd;
}

void setVerifierLimits(const VerifierLimits& given) {
    limits = given;
    // With 0 the test running < parallel would never hold and each submission would wait for good.
    if (limits.parallel < 1)
        limits.parallel = 1;
}

Verdict verifyRecording(const std::string& bytes) {
    // Declared first and so destroyed last: the turn is given up only after the child has been
    // reaped.
    Turn turn;
    std::string program = limits.program, dataDir = limits.dataDir;
    // With no data directory the list ends after the program's name, and the child looks in its
    // own places.
    char* argv[] = {program.data(), dataDir.empty() ? nullptr : dataDir.data(), nullptr};
    Pipe input, output;
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet < 0 || !input.open() || !output.open()) {
        if (quiet >= 0)
            close(quiet);
        input.closeAll();
        output.closeAll();
        return failed("the verifier could not be started");
    }
    pid_t child = spawnVerifier(input.read, output.write, quiet, argv);
    // The parent lets go of the child's ends: while it held output.write, the read in exchange()
    // would never see end of file.
    close(quiet);
    close(input.read);
    close(output.write);
    if (child < 0 || !limitChild(child)) {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        close(input.write);
        close(output.read);
        return failed("the verifier could not be started");
    }
    std::string report;
    bool inTime = exchange(input.write, output.read, bytes, report);
    // Closed before the wait, so that a child still writing does not block on a full pipe.
    close(output.read);
    if (!inTime)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Checked before the signal, since the kill above would otherwise be reported as signal 9.
    if (!inTime)
        return failed("the replay took longer than " + std::to_string(limits.wallSeconds) +
                      " seconds");
    if (WIFSIGNALED(status))
        return failed(WTERMSIG(status) == SIGXCPU
                          ? "the replay took more than " + std::to_string(limits.cpuSeconds) +
                                " seconds of CPU"
                          : "the verifier was stopped by signal " +
                                std::to_string(WTERMSIG(status)));
    // A nonzero exit is not a failure here: a refusal ends with status 3 and its reason is in the
    // report.
    return readVerifierReport(report);
}
