// The scores server's HTTP server: httplib's, with a deadline on each
// request as a whole. httplib bounds only each wait for the next bytes, so a
// client that sends a byte just inside that wait could hold one of the
// request threads for as long as it liked; here a request's line, headers
// and body must all have arrived within the deadline from its first byte,
// or the connection is closed. What the handler then does, and the answer's
// writing, are bounded elsewhere (the verifier's limits, the write timeout).
#pragma once

#include <httplib.h>

#include <chrono>

class BoundedServer : public httplib::Server {
  public:
    // deadline: how long a request may take to arrive whole.
    explicit BoundedServer(std::chrono::milliseconds deadline) : deadline_(deadline) {}
    // Called once bound, before listen_after_bind. Debian's httplib listens
    // with room for five connections not yet accepted, fixed when the library
    // was built: a burst of players past that, on a busy machine, has its
    // connections reset. Listening again widens the queue to what the system
    // allows.
    void widenListenQueue();

  private:
    // Called by httplib's listener, on a request thread, for each connection.
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds deadline_;
};
