// kaplix-scores's command line.
#pragma once

#include <cstddef>
#include <string>

struct ServerOptions {
    std::string listen = "127.0.0.1";
    int port = 8080;
    std::string db; // empty: sqlite: in the data directory
    size_t maxBytes = size_t{4} << 20;
    int rate = 20;
    bool trustProxy = false;
    std::string site;     // the page's files; empty: none served
    std::string dataDir;  // the game's pictures; empty: where the game finds them
    std::string verifier; // empty: beside this program, else where it was installed
    int threads = 64;
    int verifiers = 0;       // children at once; 0: one a core
    int requestSeconds = 20; // a request's line, headers and body must arrive within this
    bool help = false;
    bool version = false;
};

extern const char* const SERVER_USAGE;

// False with a message for a command line that cannot be used.
bool parseServerOptions(int argc, char** argv, ServerOptions& options, std::string& error);
