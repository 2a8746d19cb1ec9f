// The scores server measured against its own yardsticks, each a ratio in
// one run: verification (the child the server starts, alone, and whole
// submissions) against the headless replay of the same recordings by hand,
// leaderboard reads against a static file of the same size from
// the same server, and the latency of 200 loopback clients mixing reads and
// submissions. Not run by ctest: ./build/release/bench/kaplix_scores_bench
// (a Release build gives the figures that count).

#include "server/verification.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RECORDINGS = 200;
constexpr int READ_CLIENTS = 16;
constexpr std::chrono::seconds READ_TIME{5};
constexpr int MIXED_CLIENTS = 200;
constexpr int MIXED_REQUESTS_EACH = 20;
// One request in this many is a submission.
constexpr int SUBMISSION_EVERY = 10;
// Must not exceed RECORDINGS: the rows are filled from the recordings 0 to 49.
constexpr int LEADERBOARD_ROWS = 50;
constexpr const char* GAME_KEYS = "400 enter\n1000 space\n4000 up\n4700 up\n5400 up\n6100 up\n"
                                  "6800 up\n7500 up\n8200 up\n8900 up\n9600 up\n10300 up\n"
                                  "11000 up\n";
constexpr char HIGH_RECORD[] = "\x42\x4f\x54\x3f\x42\x0f\x00";

// The scratch directory, without a trailing slash. main sets it before anything else runs, and
// every path below is built from it.
std::string work;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

int run(const std::string& command) {
    return std::system(command.c_str());
}

std::string recordingPath(int i) {
    return work + "/run" + std::to_string(i) + ".kpr";
}

void makeRecordings() {
    // The length is passed because the record holds a zero byte, at which a C string would end;
    // the minus one drops only the terminator the literal adds.
    writeAll(work + "/KAPLIX.HIS", std::string(HIGH_RECORD, sizeof HIGH_RECORD - 1));
    writeAll(work + "/game.keys", GAME_KEYS);
    // The runs share keys and end time and differ in --time-of-day, 0 to 199. Both files above
    // must exist first, since each run is pointed at them.
    for (int i = 0; i < RECORDINGS; i++)
        run(std::string(KAPLIX_BINARY) + " --headless --keys " + work +
            "/game.keys --end-ms 18000 --dir " + work + " --time-of-day " + std::to_string(i) +
            " --record " + recordingPath(i));
}

// A scores server in a child process, alive as long as this object. The constructor returns only
// after the server's first line of output or the end of that output, so a caller can connect at
// once with the port read from it.
struct Server {
    pid_t pid = -1;
    int port = -1;
    explicit Server(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            std::vector<std::string> command = {KAPLIX_SCORES, "--port", "0", "--rate",
                                                "1000000000"};
            command.insert(command.end(), args.begin(), args.end());
            // These point into command's own strings, so command must not change between here and
            // execv.
            std::vector<char*> argv;
            for (std::string& arg : command)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails. _exit skips the exit handlers and the stdio buffers
            // copied from the parent, which would otherwise be flushed twice.
            _exit(127);
        }
        // With this end left open, fgets would never see the end of the pipe if the child died
        // before printing a line.
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        char line[256] = "";
        // The server is asked for port 0 and reports the one it got. The starred field skips the
        // host up to its colon, so a line with host localhost and port 4321 stores 4321; without a
        // matching line port stays -1.
        if (std::fgets(line, sizeof line, lines))
            std::sscanf(line, "kaplix-scores: listening on http://%*[^:]:%d/", &port);
        std::fclose(lines);
    }
    ~Server() {
        kill(pid, SIGTERM);
        // Reaps the child and holds the caller until it has gone, so that its shutdown does not
        // run into the next measurement.
        waitpid(pid, nullptr, 0);
    }
    // Makes a new client at each call, so each thread can have a connection of its own. The
    // ten-minute timeout lets a slow answer count as slow, not as failed.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(600);
        // Otherwise small writes may be held back until earlier ones are acknowledged, which would
        // be counted as the server's time.
        c.set_tcp_nodelay(true);
        return c;
    }
};

// kaplix --headless --replay FILE, started as the server starts its
// verifier: no shell, its messages to /dev/null.
void replayByHand(const std::string& path) {
    std::string program = KAPLIX_BINARY;
    std::vector<std::string> args = {program, "--headless", "--replay", path};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
}

// Each recording replayed by hand and verified in turn, so that a change of
// the machine's load falls on both alike.
void verificationAlone() {
    VerifierLimits limits;
    limits.program = KAPLIX_VERIFIER;
    limits.emptyDir = emptyWorkingDirectory();
    setVerifierLimits(limits);
    // The braces start both sums at zero; without them the durations would be indeterminate.
    Clock::duration byHand{}, verifying{};
    int verified = 0;
    for (int i = 0; i < RECORDINGS; i++) {
        Clock::time_point start = Clock::now();
        replayByHand(recordingPath(i));
        Clock::time_point middle = Clock::now();
        // Reading the file falls within the verifier's share of the time. The comparison adds 1
        // for a verdict of Games and 0 for any other.
        verified += verifyRecording(readAll(recordingPath(i))).kind == Verdict::Kind::Games;
        byHand += middle - start;
        verifying += Clock::now() - middle;
    }
    std::printf("verification alone: %d recordings (%d verified), %.3f s in the verifier, "
                "%.3f s replayed headless by hand: %.2fx the replay\n",
                RECORDINGS, verified, seconds(verifying), seconds(byHand),
                seconds(verifying) / seconds(byHand));
    std::printf("one core verifies %.0f recordings a second\n", RECORDINGS / seconds(verifying));
}

void verificationAgainstReplay() {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < RECORDINGS; i++)
        replayByHand(recordingPath(i));
    double byHand = seconds(Clock::now() - start);

    std::filesystem::remove(work + "/verify.db");
    Server server({"--db", "sqlite:" + work + "/verify.db", "--verifiers", "1"});
    httplib::Client client = server.client();
    int created = 0;
    // Restarted here so that the server's start-up is not counted. Each submission waits for the
    // answer to the one before.
    start = Clock::now();
    for (int i = 0; i < RECORDINGS; i++) {
        auto result = client.Post("/api/runs?initials=BEN", readAll(recordingPath(i)),
                                  "application/octet-stream");
        // A request that got no answer leaves result empty, so it is tested before its status is
        // read.
        created += result && result->status == 201;
    }
    double verified = seconds(Clock::now() - start);
    std::printf("submissions: %d recordings, %.3f s submitted one at a time (%d stored), "
                "%.3f s replayed headless by hand: %.2fx the replay\n",
                RECORDINGS, verified, created, byHand, verified / byHand);
}

// All the threads work towards one deadline and add to one atomic count. Only answers with status
// 200 count: 50000 of them in the 5 seconds give 10000 a second.
double requestsPerSecond(const Server& server, const std::string& path) {
    std::atomic<long> done{0};
    std::vector<std::thread> clients;
    Clock::time_point end = Clock::now() + READ_TIME;
    for (int c = 0; c < READ_CLIENTS; c++)
        clients.emplace_back([&] {
            httplib::Client client = server.client();
            // One connection serves all of a thread's requests, so the figure is not dominated by
            // connecting.
            client.set_keep_alive(true);
            while (Clock::now() < end)
                if (auto result = client.Get(path.c_str()); result && result->status == 200)
                    done++;
        });
    for (std::thread& client : clients)
        client.join();
    return double(done) / seconds(READ_TIME);
}

// Fills a database with 50 runs, saves the leaderboard's answer as a file, and has a second server
// deliver both. The bodies are the same size, so the ratio shows what producing the answer costs
// beyond sending it.
void readsAgainstStaticFile() {
    std::string site = work + "/site";
    std::filesystem::create_directories(site);
    std::filesystem::remove(work + "/reads.db");
    // Lives until the function returns, so it is still running while the second server uses the
    // same database.
    Server filling({"--db", "sqlite:" + work + "/reads.db"});
    httplib::Client client = filling.client();
    for (int i = 0; i < LEADERBOARD_ROWS; i++)
        client.Post("/api/runs?initials=BEN", readAll(recordingPath(i)),
                    "application/octet-stream");
    std::string board = "/api/leaderboard?limit=" + std::to_string(LEADERBOARD_ROWS);
    auto answer = client.Get(board.c_str());
    writeAll(site + "/board.json", answer ? answer->body : "");
    Server server({"--db", "sqlite:" + work + "/reads.db", "--site", site});
    double reads = requestsPerSecond(server, board);
    double file = requestsPerSecond(server, "/board.json");
    std::printf("leaderboard reads: %.0f a second, the same %zu bytes as a static file: %.0f a "
                "second: %.2fx\n",
                reads, answer ? answer->body.size() : 0, file, reads / file);
}

void mixedLatency() {
    std::filesystem::remove(work + "/mixed.db");
    Server server({"--db", "sqlite:" + work + "/mixed.db", "--threads", "256"});
    // Sized before the threads start, so each appends to its own inner vector without a lock and
    // the outer one never moves.
    std::vector<std::vector<double>> latencies(MIXED_CLIENTS);
    std::atomic<int> nextRecording{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < MIXED_CLIENTS; c++)
        clients.emplace_back([&, c] {
            httplib::Client client = server.client();
            for (int r = 0; r < MIXED_REQUESTS_EACH; r++) {
                Clock::time_point start = Clock::now();
                // Numbers the requests of all clients in one sequence. With 20 requests each,
                // every client submits at r = 0 and r = 10, so all of them open with a submission.
                // That makes 400 of the 4000, and the shared counter goes through the 200
                // recordings twice.
                if ((c * MIXED_REQUESTS_EACH + r) % SUBMISSION_EVERY == 0)
                    client.Post("/api/runs?initials=BEN",
                                readAll(recordingPath(nextRecording++ % RECORDINGS)),
                                "application/octet-stream");
                else
                    client.Get("/api/leaderboard?limit=50");
                latencies[size_t(c)].push_back(seconds(Clock::now() - start) * 1000);
            }
        });
    for (std::thread& client : clients)
        client.join();
    std::vector<double> all;
    for (const auto& each : latencies)
        all.insert(all.end(), each.begin(), each.end());
    // The percentiles are read by position, which needs the order: of 4000 values, p50 is at index
    // 2000 and p99 at 3960.
    std::sort(all.begin(), all.end());
    std::printf(
        "%d clients, one request in %d a submission: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
        MIXED_CLIENTS, SUBMISSION_EVERY, all[all.size() / 2], all[all.size() * 99 / 100],
        all.back());
}

} // namespace

int main() {
    char pattern[] = "/tmp/kaplix-scores-bench-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so pattern has to be an array and not a
    // pointer to a literal.
    if (!mkdtemp(pattern))
        return 1;
    work = pattern;
    // Comes first because the four measurements all read these files.
    makeRecordings();
    verificationAlone();
    verificationAgainstReplay();
    readsAgainstStaticFile();
    mixedLatency();
    std::filesystem::remove_all(work);
}
