// The idle connections of a storage, shared by the server's threads: a call
// takes one (or none, and makes its own) and gives it back when done, unless
// it is no longer fit to be handed on.
#pragma once

#include <mutex>
#include <vector>

template <typename Connection> class ConnectionPool {
  public:
    // Called at the start of each storage call; nullptr when none is idle.
    Connection* take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (idle_.empty())
            return nullptr;
        Connection* connection = idle_.back();
        idle_.pop_back();
        return connection;
    }
    // Called at the end of a call with a connection fit for the next.
    void give(Connection* connection) {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(connection);
    }
    // Called by the storage's destructor, when no call is left.
    template <typename Close> void closeAll(Close close) {
        for (Connection* connection : idle_)
            close(connection);
        idle_.clear();
    }

  private:
    std::mutex mutex_;
    std::vector<Connection*> idle_;
};
