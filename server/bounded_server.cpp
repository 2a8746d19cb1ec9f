/*
 * Serves one accepted connection per call: process_and_close_socket wraps the socket in a
 * DeadlineStream, waits for a request's first byte, starts that request's deadline and hands the
 * stream to httplib's process_request. What httplib reads comes from the stream's buffer; an empty
 * buffer is refilled by poll and recv, with the wait cut to what is left of the deadline.
 * startRequest has to run before a request is read, because a new stream's deadline is the moment
 * it was made. The buffer outlives the request, so early bytes of the next one are kept for the
 * next round.
 */
#include "server/bounded_server.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// As httplib reads: a line's bytes come one at a time, from this buffer.
constexpr size_t READ_BUFFER = 4096;
// How often a connection waiting for its next request looks whether the
// server is stopping.
constexpr Milliseconds STOP_CHECK{100};

// Whether the socket is ready for events within the wait; false on an error
// or a wait of nothing left.
bool ready(int sock, short events, Milliseconds wait) {
    if (wait.count() <= 0)
        return false;
    pollfd watched{sock, events, 0};
    for (;;) {
        int n = ::poll(&watched, 1, static_cast<int>(wait.count()));
        if (n < 0 && errno == EINTR)
            continue;
        // Hang-ups and errors count as ready, so that the caller goes on to recv or send and gets
        // the actual result there.
        return n > 0 && (watched.revents & (events | POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
}

Milliseconds toMilliseconds(time_t seconds, time_t microseconds) {
    return std::chrono::duration_cast<Milliseconds>(std::chrono::seconds(seconds) +
                                                    std::chrono::microseconds(microseconds));
}

// look is getpeername or getsockname. On failure ip and port stay as they were. The numeric flags
// avoid a name lookup and give the port as digits for atoi.
void addressOf(int (*look)(int, sockaddr*, socklen_t*), int sock, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "";
    if (look(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service,
                      sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

// A connection's socket as httplib reads and writes it, each read waiting
// no longer than the per-read timeout nor past the request's deadline.
class DeadlineStream : public httplib::Stream {
  public:
    DeadlineStream(int sock, Milliseconds readWait, Milliseconds writeWait)
        : sock_(sock), readWait_(readWait), writeWait_(writeWait), buffer_(READ_BUFFER) {}

    void startRequest(Milliseconds deadline) { deadline_ = Clock::now() + deadline; }
    bool holdsBytes() const { return at_ < held_; }

    bool is_readable() const override {
        auto left = std::chrono::duration_cast<Milliseconds>(deadline_ - Clock::now());
        // Buffered bytes count as readable even past the deadline. With a read wait of 5000 ms and
        // 1200 ms left, poll waits 1200 ms; with nothing left, ready refuses at once.
        return holdsBytes() || ready(sock_, POLLIN, std::min(readWait_, left));
    }
    bool is_writable() const override { return ready(sock_, POLLOUT, writeWait_); }

    ssize_t read(char* into, size_t size) override {
        if (!holdsBytes()) {
            if (!is_readable())
                return -1;
            ssize_t n = receive(buffer_.data(), buffer_.size());
            // Zero, the client's end of stream, is passed on as it is, and the buffer stays empty.
            if (n <= 0)
                return n;
            at_ = 0;
            held_ = static_cast<size_t>(n);
        }
        // May give less than asked: with 10 bytes held and 4 taken, a read of 4096 returns 6.
        size_t n = std::min(size, held_ - at_);
        std::memcpy(into, buffer_.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* from, size_t size) override {
        if (!is_writable())
            return -1;
        for (;;) {
            // MSG_NOSIGNAL makes a vanished client an error return instead of a SIGPIPE. A partial
            // send is returned as its count, for the caller to go on from.
            ssize_t n = ::send(sock_, from, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        addressOf(::getpeername, sock_, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        addressOf(::getsockname, sock_, ip, port);
    }
    socket_t socket() const override { return sock_; }

  private:
    ssize_t receive(char* into, size_t size) {
        for (;;) {
            ssize_t n = ::recv(sock_, into, size, 0);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }

    int sock_;
    Milliseconds readWait_, writeWait_;
    Clock::time_point deadline_ = Clock::now();
    std::vector<char> buffer_;
    size_t at_ = 0, held_ = 0;
};

} // namespace

void BoundedServer::widenListenQueue() {
    ::listen(svr_sock_, SOMAXCONN);
}

// httplib's own keep-alive loop, with the deadline started at each request's
// first byte and a stopping server noticed while a connection waits.
bool BoundedServer::process_and_close_socket(socket_t sock) {
    DeadlineStream stream(sock, toMilliseconds(read_timeout_sec_, read_timeout_usec_),
                          toMilliseconds(write_timeout_sec_, write_timeout_usec_));
    Milliseconds keepAlive = std::chrono::seconds(keep_alive_timeout_sec_);
    bool answered = false;
    for (size_t left = keep_alive_max_count_; left > 0; left--) {
        // Must come before polling: bytes already taken into the buffer no longer show on the
        // socket.
        bool arrived = stream.holdsBytes();
        for (Clock::time_point until = Clock::now() + keepAlive;
             !arrived && svr_sock_ != INVALID_SOCKET && Clock::now() < until;)
            arrived = ready(sock, POLLIN, STOP_CHECK);
        if (!arrived || svr_sock_ == INVALID_SOCKET)
            break;
        stream.startRequest(deadline_);
        bool closed = false;
        // On the last request allowed, httplib is told that the connection closes after the
        // answer.
        answered = process_request(stream, left == 1, closed, nullptr);
        if (!answered || closed)
            break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return answered;
}
