// What the scores server's tests share: the server as a child process on a
// free port, recordings of real games made by the game itself, and a
// PostgreSQL cluster of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// kaplix-scores started with --port 0 and the arguments; the port is read
// from the line it prints once it listens. Stopped (SIGTERM) when destroyed.
class ScoresServer {
  public:
    explicit ScoresServer(const std::vector<std::string>& args);
    ~ScoresServer();
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    httplib::Client client() const;
    void killHard(); // SIGKILL, as a crash would end it
    void stop();

  private:
    pid_t pid_ = -1;
    int port_ = -1;
};

// A game played headless by the kaplix executable, recorded: the level
// raised eleven times so that it tops out within seconds. With finished
// false the run ends before its game does. timeOfDay seeds the pieces, so
// each value gives other bytes (and most often another score).
std::string recordGame(unsigned timeOfDay, int startLevel = 0, bool finished = true);

// The databases the suites run against: "sqlite" (a file of the test's own)
// and "postgresql" (a cluster the test starts itself; skipped where the
// PostgreSQL server is not installed). Empty when it cannot be had.
std::string databaseFor(const std::string& kind);

// A suite run once for each of those databases (its parameter), skipped
// where that one cannot be had; start() gives a server on it.
class EachDatabase : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        db_ = databaseFor(GetParam());
        if (db_.empty())
            GTEST_SKIP() << "no PostgreSQL server installed";
    }
    std::unique_ptr<ScoresServer> start(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--db", db_});
        return std::make_unique<ScoresServer>(args);
    }
    std::string db_;
};

// One request's answer, its body read as JSON when it is JSON.
struct Answer {
    int status = -1; // no answer: error says why
    std::string error;
    std::string body;
    nlohmann::json json;
};
Answer post(httplib::Client& client, const std::string& path, const std::string& body,
            const httplib::Headers& headers = {});
Answer get(httplib::Client& client, const std::string& path);

// Sends the bytes on a connection of its own and returns all the server
// answered until it closed the connection (a request should say
// Connection: close).
std::string rawExchange(int port, const std::string& request);
// The server's resident memory in KiB, from /proc.
long residentKiB(pid_t pid);
