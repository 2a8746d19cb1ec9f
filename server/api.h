// The HTTP API and the scores page on one httplib server. Every answer is
// JSON (the page and the recordings aside); every error is
// {"error": "a plain reason"}, never a trace.
#pragma once

#include "server/storage.h"

#include <cstddef>
#include <string>

namespace httplib {
class Server;
}

struct ApiSettings {
    Storage* storage = nullptr;
    size_t maxBytes = size_t{4} << 20;
    int ratePerMinute = 20;
    bool trustProxy = false; // the client's address from X-Forwarded-For
};

// Called once by the server's start, before it listens.
void installApi(httplib::Server& server, const ApiSettings& settings);
