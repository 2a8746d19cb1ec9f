// The server under faults: killed outright during a hundred parallel
// submissions, and hostile clients. Each waits on answers and on the server's
// own line, never on the clock.

#include "tests/server/scores_support.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int PARALLEL_SUBMISSIONS = 100;
// Answers received before the kill: the kill falls among the others.
constexpr int ANSWERS_BEFORE_KILL = 10;
// Connections opened at once while the server cannot accept them.
constexpr int BURST_CONNECTIONS = 100;
// A handshake with room in the queue completes at once; one without is
// retried after a second and never completes while the server is stopped.
constexpr int HANDSHAKE_BOUND_MS = 60000;
constexpr int FUZZED_SUBMISSIONS = 10000;
constexpr int FUZZ_CLIENTS = 8;
// The memory the server may gain between the first thousand fuzzed
// recordings and the last: allocator slack, not a leak of every request.
constexpr long MEMORY_GROWTH_KIB = 16 * 1024;

class ScoresFaults : public EachDatabase {
  protected:
    // No rate limit: these send far more than any player would.
    std::unique_ptr<ScoresServer> start(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--rate", "1000000"});
        return EachDatabase::start(args);
    }
};

std::vector<std::string> distinctGames(int count) {
    std::vector<std::string> games(static_cast<size_t>(count));
    std::vector<std::thread> makers;
    for (int i = 0; i < count; i++)
        makers.emplace_back([&games, i] { games[size_t(i)] = recordGame(unsigned(1000 + i)); });
    for (std::thread& maker : makers)
        maker.join();
    return games;
}

TEST_P(ScoresFaults, LosesNoAnsweredRunWhenKilledDuringParallelSubmissions) {
    std::vector<std::string> games = distinctGames(PARALLEL_SUBMISSIONS);
    auto server = start();
    std::vector<int> statuses(games.size(), -1);
    std::vector<std::string> errors(games.size());
    std::vector<int64_t> ids(games.size(), 0);
    std::mutex mutex;
    std::condition_variable answered;
    int answers = 0;
    std::vector<std::thread> clients;
    for (size_t i = 0; i < games.size(); i++)
        clients.emplace_back([&, i] {
            httplib::Client client = server->client();
            Answer answer = post(client, "/api/runs?initials=KIL", games[i]);
            std::lock_guard<std::mutex> lock(mutex);
            statuses[i] = answer.status;
            errors[i] = answer.error;
            if (answer.status == 201)
                ids[i] = answer.json["id"];
            answers++;
            answered.notify_all();
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait(lock, [&] { return answers >= ANSWERS_BEFORE_KILL; });
    }
    server->killHard();
    for (std::thread& client : clients)
        client.join();

    auto again = start();
    httplib::Client client = again->client();
    Answer board = get(client, "/api/leaderboard?limit=1000");
    std::set<int64_t> stored;
    for (const nlohmann::json& run : board.json["runs"])
        stored.insert(run["id"].get<int64_t>());
    int created = 0;
    for (size_t i = 0; i < games.size(); i++) {
        if (statuses[i] != 201)
            continue;
        created++;
        EXPECT_TRUE(stored.count(ids[i])) << "run " << ids[i] << " was answered 201 and lost";
    }
    EXPECT_GE(created, ANSWERS_BEFORE_KILL) << "the answers before the kill: " << [&] {
        std::map<std::string, int> seen;
        for (size_t i = 0; i < games.size(); i++)
            seen[statuses[i] == -1 ? errors[i] : std::to_string(statuses[i])]++;
        std::string said;
        for (const auto& [answer, count] : seen)
            said += answer + " x" + std::to_string(count) + " ";
        return said;
    }();
    for (size_t i = 0; i < games.size(); i++) {
        Answer retry = post(client, "/api/runs?initials=KIL", games[i]);
        if (statuses[i] == 201)
            EXPECT_EQ(retry.status, 409) << retry.body;
        else
            EXPECT_TRUE(retry.status == 201 || retry.status == 409) << retry.body;
    }
    Answer after = get(client, "/api/leaderboard?limit=1000");
    EXPECT_EQ(after.json["runs"].size(), games.size());
}

// Every damage the fuzzer's simple moves make: bytes flipped, cut,
// repeated, put in.
std::string mutated(const std::string& game, std::mt19937& random) {
    std::string bytes = game;
    int moves = 1 + int(random() % 4);
    for (int m = 0; m < moves && !bytes.empty(); m++) {
        size_t at = random() % bytes.size();
        switch (random() % 4) {
        case 0:
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
            break;
        case 1:
            bytes.resize(at);
            break;
        case 2:
            bytes.insert(at, bytes.substr(at, random() % 64));
            break;
        default:
            bytes.insert(at, 1, static_cast<char>(random()));
            break;
        }
    }
    return bytes;
}

TEST_P(ScoresFaults, StaysUpWithFlatMemoryThroughFuzzedRecordings) {
    auto server = start();
    std::vector<std::string> games = {recordGame(2001), recordGame(2002, 5)};
    std::atomic<int> next{0}, unexpected{0};
    std::atomic<long> memoryAfterWarmUp{-1};
    std::vector<std::thread> clients;
    for (int c = 0; c < FUZZ_CLIENTS; c++)
        clients.emplace_back([&, c] {
            std::mt19937 random(static_cast<unsigned>(c));
            httplib::Client client = server->client();
            int i;
            while ((i = next++) < FUZZED_SUBMISSIONS) {
                if (i == FUZZED_SUBMISSIONS / 10)
                    memoryAfterWarmUp = residentKiB(server->pid());
                Answer answer = post(client, "/api/runs?initials=FUZ",
                                     mutated(games[size_t(i) % games.size()], random));
                // A busy machine may take a replay past its time limits (the
                // verifier is built with the sanitizers here); a crash of the
                // verifier stays a fault.
                bool overTime =
                    answer.status == 503 && answer.body.find("took") != std::string::npos;
                bool known = answer.status == 201 || answer.status == 400 || answer.status == 409 ||
                             overTime;
                if (!known || !answer.json.is_object()) {
                    unexpected++;
                    ADD_FAILURE() << "submission " << i << ": " << answer.status << " "
                                  << answer.body;
                }
            }
        });
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(unexpected, 0);
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's allocator keeps what is freed for its own
    // checks: the memory is measured in the builds without it.
    long memoryAtEnd = residentKiB(server->pid());
    EXPECT_LE(memoryAtEnd, memoryAfterWarmUp + MEMORY_GROWTH_KIB)
        << memoryAfterWarmUp << " KiB after the warm-up";
#endif
    httplib::Client client = server->client();
    EXPECT_EQ(get(client, "/api/daily").status, 200);
}

TEST_P(ScoresFaults, AnswersHostileRequestsAndStaysUp) {
    auto server = start({"--max-bytes", "1000"});
    int port = server->port();
    struct Case {
        const char* what;
        std::string request;
        const char* status; // the answer's status line starts so
    };
    const Case cases[] = {
        {"headers far beyond any browser's",
         "GET /api/daily HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(200000, 'a') + "\r\n\r\n",
         "HTTP/1.1 400"},
        {"a body longer than its length",
         "POST /api/runs?initials=ABC HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
         "Connection: close\r\n\r\n" +
             std::string(5000, 'z'),
         "HTTP/1.1 400"},
        {"a length above the limit",
         "POST /api/runs?initials=ABC HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999\r\n"
         "Connection: close\r\n\r\n",
         "HTTP/1.1 413"},
        {"a method nobody knows", "BREW /api/runs HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 400"},
        {"no HTTP at all", std::string(3000, '\x01') + "\r\n\r\n", "HTTP/1.1 400"},
        {"a path that climbs out", "GET /../../etc/passwd HTTP/1.1\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string answer = rawExchange(port, c.request);
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer.substr(0, 200);
        EXPECT_EQ(answer.find("root:"), std::string::npos);
        httplib::Client client = server->client();
        EXPECT_EQ(get(client, "/api/daily").status, 200);
    }
}

// A busy machine may leave the server's accepting thread unscheduled while a
// burst of players connects; stopped here, it is the same for the queue.
TEST_P(ScoresFaults, QueuesABurstOfConnectionsItHasNotAcceptedYet) {
    auto server = start();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    kill(server->pid(), SIGSTOP);
    std::vector<int> sockets;
    for (int i = 0; i < BURST_CONNECTIONS; i++) {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        sockets.push_back(s);
    }
    int connected = 0;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(HANDSHAKE_BOUND_MS);
    for (int s : sockets) {
        pollfd ready{s, POLLOUT, 0};
        int error = -1;
        socklen_t size = sizeof error;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (poll(&ready, 1, std::max(0, int(left.count()))) == 1 &&
            getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            connected++;
    }
    kill(server->pid(), SIGCONT);
    EXPECT_EQ(connected, BURST_CONNECTIONS);
    const std::string request = "GET /api/daily HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    for (int s : sockets) {
        fcntl(s, F_SETFL, 0);
        send(s, request.data(), request.size(), MSG_NOSIGNAL);
        char answer[16] = "";
        recv(s, answer, sizeof answer - 1, MSG_WAITALL);
        EXPECT_STREQ(answer, "HTTP/1.1 200 OK");
        close(s);
    }
}

// A client that trickles its request, each byte well within the wait for
// the next one, is cut off once the request as a whole has taken longer
// than --request-seconds: in its headers or in its body. The test waits on
// the server closing the connection, up to a bound far beyond the deadline
// (and before the trickle would end by itself); a request sent at once, and
// a replay that takes longer than the deadline, are not cut.
TEST(ScoresDeadline, ARequestTrickledInIsCutOffWhole) {
    constexpr int TRICKLE_BYTES = 1200;
    constexpr auto TRICKLE_PACE = std::chrono::milliseconds(50);
    constexpr int CLOSED_WITHIN_SECONDS = 30;
    ScoresServer server({"--db", databaseFor("sqlite"), "--request-seconds", "1"});
    struct Case {
        const char* what;
        std::string start; // sent at once, before the trickle
    };
    const Case cases[] = {
        {"in its headers", "GET /api/daily HTTP/1.1\r\nHost: x\r\nX-Slow: "},
        {"in its body",
         "POST /api/runs?initials=ABC HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(server.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        timeval bound{CLOSED_WITHIN_SECONDS, 0};
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        ASSERT_EQ(send(s, c.start.data(), c.start.size(), MSG_NOSIGNAL), ssize_t(c.start.size()));
        std::atomic<bool> closed{false};
        std::thread trickle([&] {
            for (int i = 0; i < TRICKLE_BYTES && !closed; i++) {
                if (send(s, "a", 1, MSG_NOSIGNAL) != 1)
                    break;
                std::this_thread::sleep_for(TRICKLE_PACE);
            }
        });
        char answer[4096];
        ssize_t n;
        while ((n = recv(s, answer, sizeof answer, 0)) > 0) {
        }
        int why = errno;
        closed = true;
        trickle.join();
        close(s);
        EXPECT_TRUE(n == 0 || why == ECONNRESET)
            << "still open after " << CLOSED_WITHIN_SECONDS << " s: " << std::strerror(why);
    }
    httplib::Client client = server.client();
    EXPECT_EQ(get(client, "/api/daily").status, 200);
    EXPECT_EQ(post(client, "/api/runs?initials=ABC", recordGame(3001)).status, 201);
}

INSTANTIATE_TEST_SUITE_P(Databases, ScoresFaults, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

} // namespace

namespace {

// A stand-in for the verifier that reports, as its refusal, what it was
// given: its environment, its working directory and its limits, once the
// recording has been sent (the limits are set before the first byte).
constexpr const char* INSPECTING_VERIFIER =
    "#!/bin/sh\n"
    "cat >/dev/null\n"
    "printf '{\"refused\":\"environ=%s cwd=%s fsize=%s cpu=%s nofile=%s\"}' "
    "\"$(tr '\\0' '\\n' </proc/$$/environ | wc -l)\" \"$(ls -A | wc -l)\" \"$(ulimit -f)\" "
    "\"$(ulimit -t)\" \"$(ulimit -n)\"\n";

TEST(ScoresVerifier, StartsWithNothingInheritedAndUnderLimits) {
    std::string dir = temporaryDirectory();
    writeFile(dir + "/inspect", INSPECTING_VERIFIER);
    chmod((dir + "/inspect").c_str(), 0755);
    setenv("KAPLIX_SECRET", "kept from the child", 1);
    ScoresServer server({"--db", databaseFor("sqlite"), "--verifier", dir + "/inspect"});
    unsetenv("KAPLIX_SECRET");
    httplib::Client client = server.client();
    Answer answer = post(client, "/api/runs?initials=ABC", "any bytes");
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json["error"], "environ=0 cwd=0 fsize=0 cpu=20 nofile=16") << answer.body;
}

// The children's working directory is made in TMPDIR and gone from it at
// once: a server killed outright, which can clean nothing up, leaves nothing
// there, and its children still start in an empty directory.
TEST(ScoresVerifier, AServerKilledOutrightLeavesNoDirectoryBehind) {
    std::string dir = temporaryDirectory(), temporary = temporaryDirectory();
    writeFile(dir + "/inspect", INSPECTING_VERIFIER);
    chmod((dir + "/inspect").c_str(), 0755);
    setenv("TMPDIR", temporary.c_str(), 1);
    ScoresServer server({"--db", databaseFor("sqlite"), "--verifier", dir + "/inspect"});
    unsetenv("TMPDIR");
    httplib::Client client = server.client();
    Answer answer = post(client, "/api/runs?initials=ABC", "any bytes");
    EXPECT_NE(answer.json["error"].get<std::string>().find("cwd=0"), std::string::npos)
        << answer.body;
    EXPECT_EQ(namesIn(temporary), std::vector<std::string>{});
    server.killHard();
    EXPECT_EQ(namesIn(temporary), std::vector<std::string>{});
}

TEST(ScoresVerifier, AVerifierThatSaysNothingIsTheServersFailure) {
    ScoresServer server({"--db", databaseFor("sqlite"), "--verifier", "/bin/true"});
    httplib::Client client = server.client();
    Answer answer = post(client, "/api/runs?initials=ABC", recordGame(501));
    EXPECT_EQ(answer.status, 503);
    EXPECT_NE(answer.json["error"].get<std::string>().find("no report"), std::string::npos)
        << answer.body;
}

} // namespace
