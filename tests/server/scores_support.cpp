#include "tests/server/scores_support.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glob.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Eleven presses of cursor up: each pass is a fall step, and the well fills.
constexpr const char* GAME_KEYS = "1000 space\n4000 up\n4700 up\n5400 up\n6100 up\n6800 up\n"
                                  "7500 up\n8200 up\n8900 up\n9600 up\n10300 up\n11000 up\n";
constexpr int GAME_END_MS = 18000;
constexpr int UNFINISHED_END_MS = 3000;
// A record far above these games, so that none stops for the initials.
constexpr char HIGH_RECORD[] = "\x42\x4f\x54\x3f\x42\x0f\x00";
constexpr int POSTGRES_PORT = 5432;

int runCommand(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// As root the cluster belongs to nobody: PostgreSQL refuses to run as root.
std::string asOwner(const std::string& command) {
    return getuid() == 0 ? "runuser -u nobody -- " + command : command;
}

// The cluster keeps a directory of its own, removed only after the server
// has stopped: the test directories go at exit before this object does, and
// a server whose directory went first would outlive the test. A forked child
// leaves the cluster to the process that started it.
class PostgresCluster {
  public:
    ~PostgresCluster() {
        if (getpid() != owner_)
            return;
        if (!data_.empty())
            runCommand(asOwner(bin_ + "/pg_ctl -D " + data_ + " -m immediate stop >/dev/null"));
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }

    // A database of its own for each call, so that a test finds no runs of
    // the tests before it in the same process.
    std::string freshDatabase() {
        if (!started())
            return "";
        std::string name = "kaplix" + std::to_string(++databases_);
        if (runCommand(bin_ + "/createdb -h " + dir_ + " -p " + std::to_string(POSTGRES_PORT) +
                       " -U kaplix " + name) != 0)
            return "";
        return "postgresql:///" + name + "?host=" + dir_ +
               "&port=" + std::to_string(POSTGRES_PORT) + "&user=kaplix";
    }

  private:
    bool started() {
        if (tried_)
            return !data_.empty();
        tried_ = true;
        glob_t found;
        if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) != 0)
            return false;
        std::string initdb = found.gl_pathv[found.gl_pathc - 1];
        globfree(&found);
        bin_ = initdb.substr(0, initdb.rfind('/'));
        char pattern[] = "/tmp/kaplix-postgres-XXXXXX";
        if (!mkdtemp(pattern))
            return false;
        dir_ = pattern;
        const std::string& dir = dir_;
        if (getuid() == 0) {
            passwd* nobody = getpwnam("nobody");
            if (!nobody || chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                return false;
        }
        std::string data = dir + "/data";
        if (runCommand(asOwner(bin_ + "/initdb -D " + data +
                               " -A trust -U kaplix --no-sync >/dev/null")) != 0)
            return false;
        // Only a socket in the test's own directory: no port is shared.
        // pg_ctl -w waits until the server takes connections, however long.
        std::string options =
            "-k " + dir + " -c listen_addresses= -p " + std::to_string(POSTGRES_PORT) + " -F";
        if (runCommand(asOwner(bin_ + "/pg_ctl -D " + data + " -o '" + options + "' -l " + dir +
                               "/log -w -t 600 start >/dev/null")) != 0)
            return false;
        data_ = data;
        return true;
    }

    bool tried_ = false;
    int databases_ = 0;
    pid_t owner_ = getpid();
    std::string bin_, dir_, data_;
};

PostgresCluster cluster;

Answer answerOf(const httplib::Result& result) {
    Answer answer;
    if (!result) {
        answer.error = httplib::to_string(result.error());
        return answer;
    }
    answer.status = result->status;
    answer.body = result->body;
    answer.json = nlohmann::json::parse(result->body, nullptr, false);
    return answer;
}

} // namespace

ScoresServer::ScoresServer(const std::vector<std::string>& args) {
    std::vector<std::string> command = {KAPLIX_SCORES, "--port", "0"};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : command)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "no pipe";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[256] = "";
    // The server says where it listens once it does: nothing to wait for but that.
    if (!std::fgets(line, sizeof line, lines) ||
        std::sscanf(line, "kaplix-scores: listening on http://%*[^:]:%d/", &port_) != 1)
        ADD_FAILURE() << "the server did not start: " << line;
    std::fclose(lines);
}

ScoresServer::~ScoresServer() {
    stop();
}

httplib::Client ScoresServer::client() const {
    httplib::Client client("127.0.0.1", port_);
    // Generous: a loaded machine replays slowly, and nothing here waits on time.
    client.set_read_timeout(600);
    client.set_write_timeout(600);
    return client;
}

void ScoresServer::killHard() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void ScoresServer::stop() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the server ended badly";
}

std::string recordGame(unsigned timeOfDay, int startLevel, bool finished) {
    // Games are recorded side by side; the list of directories is shared.
    static std::mutex making;
    std::string dir;
    {
        std::lock_guard<std::mutex> lock(making);
        dir = temporaryDirectory();
    }
    writeFile(dir + "/KAPLIX.HIS", std::string(HIGH_RECORD, sizeof HIGH_RECORD - 1));
    writeFile(dir + "/game.keys",
              "400 " + std::to_string(startLevel) + "\n450 enter\n" + GAME_KEYS);
    std::string command =
        std::string(KAPLIX_BINARY) + " --headless --keys " + dir + "/game.keys --end-ms " +
        std::to_string(finished ? GAME_END_MS : UNFINISHED_END_MS) + " --time-of-day " +
        std::to_string(timeOfDay) + " --dir " + dir + " --record " + dir + "/game.kpr";
    EXPECT_EQ(runCommand(command), 0) << command;
    return readFile(dir + "/game.kpr");
}

std::string databaseFor(const std::string& kind) {
    if (kind == "sqlite")
        return "sqlite:" + temporaryDirectory() + "/scores.db";
    return cluster.freshDatabase();
}

Answer post(httplib::Client& client, const std::string& path, const std::string& body,
            const httplib::Headers& headers) {
    return answerOf(client.Post(path.c_str(), headers, body, "application/octet-stream"));
}

Answer get(httplib::Client& client, const std::string& path) {
    return answerOf(client.Get(path.c_str()));
}

std::string rawExchange(int port, const std::string& request) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        size_t sent = 0;
        while (sent < request.size()) {
            ssize_t n = send(s, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        char chunk[4096];
        ssize_t n;
        while ((n = recv(s, chunk, sizeof chunk, 0)) > 0)
            answer.append(chunk, static_cast<size_t>(n));
    }
    close(s);
    return answer;
}

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
