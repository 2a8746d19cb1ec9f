// kaplix-scores: the leaderboard server. Opens the database, makes the
// children's empty working directory (already gone from the file system,
// so that nothing of it outlives a crash), listens, and on SIGTERM or SIGINT
// stops taking requests, finishes those under way and leaves.

#include "app/xdg_directory.h"
#include "server/api.h"
#include "server/bounded_server.h"
#include "server/server_options.h"
#include "server/storage.h"
#include "server/verification.h"

#include <httplib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int STATUS_BAD_COMMAND_LINE = 2;
constexpr int STATUS_CANNOT_START = 1;
// The longest wait for a request's next bytes; the request as a whole has
// --request-seconds (bounded_server.h).
constexpr time_t READ_TIMEOUT_SECONDS = 5;
constexpr time_t WRITE_TIMEOUT_SECONDS = 10;
constexpr size_t KEEP_ALIVE_REQUESTS = 1000;
// How long a connection may wait, idle, for its next request.
constexpr time_t KEEP_ALIVE_SECONDS = 5;

int fail(const std::string& message, int status) {
    std::fprintf(stderr, "kaplix-scores: %s\n", message.c_str());
    return status;
}

std::string programDirectory() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? "" : self.parent_path().string();
}

// The cores this process may run on: a container's or taskset's share, where
// the count of the machine's cores would start more replays than can run.
int coresToRunOn() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&cores));
}

// Beside this program (a build tree), else where the package puts it.
std::string findVerifier() {
    std::string beside = programDirectory() + "/kaplix-verify";
    if (access(beside.c_str(), X_OK) == 0)
        return beside;
    return KAPLIX_VERIFIER;
}

std::string defaultDatabase(std::string& error) {
    std::string data = xdgDirectory("XDG_DATA_HOME", ".local/share");
    if (data.empty()) {
        error = "no HOME to keep the scores in: give --db";
        return "";
    }
    std::error_code made;
    std::filesystem::create_directories(data + "/kaplix", made);
    if (made) {
        error = "cannot make " + data + "/kaplix: " + made.message();
        return "";
    }
    return "sqlite:" + data + "/kaplix/scores.db";
}

} // namespace

int main(int argc, char** argv) {
    ServerOptions options;
    std::string error;
    if (!parseServerOptions(argc, argv, options, error))
        return fail(error + "\n(kaplix-scores --help lists the options)", STATUS_BAD_COMMAND_LINE);
    if (options.help) {
        std::fputs(SERVER_USAGE, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kaplix-scores %s\n", KAPLIX_VERSION);
        return 0;
    }
    std::string target = options.db.empty() ? defaultDatabase(error) : options.db;
    if (target.empty())
        return fail(error, STATUS_CANNOT_START);
    std::unique_ptr<Storage> storage = openStorage(target, error);
    if (!storage)
        return fail("cannot open the database " + target + ": " + error, STATUS_CANNOT_START);

    if (!options.site.empty() && !std::filesystem::is_directory(options.site))
        return fail("--site " + options.site + " is not a directory", STATUS_BAD_COMMAND_LINE);

    VerifierLimits limits;
    limits.program = options.verifier.empty() ? findVerifier() : options.verifier;
    if (access(limits.program.c_str(), X_OK) != 0)
        return fail("cannot run the verifier " + limits.program, STATUS_CANNOT_START);
    limits.dataDir = options.dataDir;
    limits.emptyDir = emptyWorkingDirectory();
    if (limits.emptyDir < 0)
        return fail(std::string("cannot make an empty directory for the replays: ") +
                        std::strerror(errno),
                    STATUS_CANNOT_START);
    limits.parallel = options.verifiers > 0 ? options.verifiers : coresToRunOn();
    setVerifierLimits(limits);

    // A child gone early must not end the server through its pipe; SIGTERM
    // and SIGINT are taken by the thread below.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    BoundedServer server(std::chrono::seconds(options.requestSeconds));
    int threads = options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    server.set_read_timeout(READ_TIMEOUT_SECONDS);
    server.set_write_timeout(WRITE_TIMEOUT_SECONDS);
    server.set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
    server.set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
    // An answer goes out whole at once: no wait on the client's delayed ack.
    server.set_tcp_nodelay(true);
    installApi(server, {storage.get(), options.maxBytes, options.rate, options.trustProxy});
    if (!options.site.empty())
        server.set_mount_point("/", options.site);

    int port = options.port;
    if (port == 0)
        port = server.bind_to_any_port(options.listen);
    else if (!server.bind_to_port(options.listen, port))
        port = -1;
    if (port < 0)
        return fail("cannot listen on " + options.listen + ":" + std::to_string(options.port),
                    STATUS_CANNOT_START);
    server.widenListenQueue();
    std::printf("kaplix-scores: listening on http://%s:%d/\n", options.listen.c_str(), port);
    std::fflush(stdout);

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopping, &signal);
        server.stop();
    });
    bool listened = server.listen_after_bind();
    // The listener also ends by itself only on an error: the stopper is
    // woken with the signal it waits for.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return listened ? 0 : STATUS_CANNOT_START;
}
