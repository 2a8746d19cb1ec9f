/*
 * Turns the command line into a ServerOptions, starting from the defaults the object already holds
 * and overwriting a field when its option appears. Options without a value are handled first; the
 * rest take the next argument, and numbers go through one range check before they are narrowed to
 * the field's type. The first argument that cannot be used ends the parse with a message, and
 * fields set before it keep their new values.
 */
#include "server/server_options.h"

#include <charconv>
#include <climits>

const char* const SERVER_USAGE =
    "usage: kaplix-scores [OPTIONS]\n"
    "Serves the game's page, its leaderboard and the API that ranks recorded runs,\n"
    "each replayed by the game itself before it counts.\n"
    "\n"
    "  --listen ADDR      the address to listen on (default 127.0.0.1)\n"
    "  --port N           the port (default 8080; 0 for any free one)\n"
    "  --db TARGET        sqlite:FILE (default $XDG_DATA_HOME/kaplix/scores.db)\n"
    "                     or postgresql://... (several servers share one board)\n"
    "  --max-bytes N      the largest recording taken (default 4194304)\n"
    "  --rate N           submissions a minute per client address (default 20)\n"
    "  --trust-proxy      take the client's address from X-Forwarded-For\n"
    "  --site DIR         serve the page's files from DIR\n"
    "  --data-dir DIR     the game's pictures, for the replays\n"
    "  --verifier FILE    the kaplix-verify program\n"
    "  --threads N        request threads (default 64)\n"
    "  --verifiers N      replays at once (default: one a core it may use)\n"
    "  --request-seconds N\n"
    "                     the most a request may take to arrive whole (default 20)\n"
    "  --help, --version\n";

namespace {

constexpr int MAX_PORT = 65535;
constexpr int MAX_THREADS = 4096;
constexpr int MAX_REQUEST_SECONDS = 3600;

// The whole text must be one decimal integer: from_chars skips no spaces and takes no leading
// plus, and at == end rejects trailing text, so "80" passes while "", " 80" and "80x" fail. A
// number too large for long long fails through the error code instead of wrapping.
bool number(const std::string& text, long long low, long long high, long long& value) {
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && value >= low && value <= high;
}

} // namespace

bool parseServerOptions(int argc, char** argv, ServerOptions& options, std::string& error) {
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        if (option == "--help") {
            // Parsing goes on after this flag, so a bad argument later in the line still makes the
            // call return false.
            options.help = true;
            continue;
        }
        if (option == "--version") {
            options.version = true;
            continue;
        }
        if (option == "--trust-proxy") {
            options.trustProxy = true;
            continue;
        }
        if (i + 1 >= argc) {
            error =
                option.starts_with("--") ? option + " needs a value" : "unknown argument " + option;
            return false;
        }
        // The next argument is the value whatever it looks like: --site --help sets site to
        // "--help" and leaves the help flag alone.
        std::string value = argv[++i];
        long long n = 0;
        // Leaves the parsed value in n for the casts below; the bounds given here are what keep
        // each int cast from losing digits.
        auto numeric = [&](long long low, long long high) {
            if (number(value, low, high, n))
                return true;
            error = option + " needs a number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not " + value;
            return false;
        };
        if (option == "--listen")
            options.listen = value;
        else if (option == "--db")
            options.db = value;
        else if (option == "--site")
            options.site = value;
        else if (option == "--data-dir")
            options.dataDir = value;
        else if (option == "--verifier")
            options.verifier = value;
        else if (option == "--port") {
            if (!numeric(0, MAX_PORT))
                return false;
            options.port = static_cast<int>(n);
        } else if (option == "--max-bytes") {
            // The lower bound of 1 keeps a negative n from turning into a huge size_t.
            if (!numeric(1, LLONG_MAX))
                return false;
            options.maxBytes = static_cast<size_t>(n);
        } else if (option == "--rate") {
            if (!numeric(1, INT_MAX))
                return false;
            options.rate = static_cast<int>(n);
        } else if (option == "--threads") {
            if (!numeric(1, MAX_THREADS))
                return false;
            options.threads = static_cast<int>(n);
        } else if (option == "--request-seconds") {
            if (!numeric(1, MAX_REQUEST_SECONDS))
                return false;
            options.requestSeconds = static_cast<int>(n);
        } else if (option == "--verifiers") {
            if (!numeric(1, MAX_THREADS))
                return false;
            options.verifiers = static_cast<int>(n);
        } else {
            error = "unknown option " + option;
            return false;
        }
    }
    return true;
}
