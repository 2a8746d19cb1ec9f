/*
 * Answers the HTTP requests of the scores server: takes in recordings, and gives out boards, the
 * day's time of day, stored recordings and an HTML page. installApi fills settings and rateLimit,
 * which the handlers read, and only then registers the handlers. A submission goes through the
 * rate limit, cheap checks, the body, verification and storage in that order, and a failure ends
 * it with an error answer. Each stored run raises storesDone, which makes the leaderboard bodies
 * cached before it stale. Requests may run on several threads, so the cache has a mutex and the
 * counter is atomic.
 */
#include "server/api.h"

#include "server/daily.h"
#include "server/rate_limit.h"
#include "server/scores_page.h"
#include "server/verification.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

namespace {

// A body still coming after this long is cut off: a client sending a byte a
// second holds a request thread no longer.
constexpr std::chrono::seconds BODY_TIME_LIMIT{30};
constexpr int64_t DEFAULT_ROWS = 50;
constexpr int64_t MAX_ROWS = 1000;
constexpr int64_t MAX_START_LEVEL = 9;
constexpr int INITIALS_LENGTH = 3;
constexpr const char* JSON_TYPE = "application/json";

// Boards answered before, each kept until this server stores a run or for
// BOARD_FRESHNESS, so that most reads cost no query; a run another server
// on the same database stored shows within that time.
constexpr size_t MAX_CACHED_BOARDS = 1024;
constexpr std::chrono::seconds BOARD_FRESHNESS{1};

ApiSettings settings;
std::unique_ptr<RateLimit> rateLimit;

// Served again only while stores still equals storesDone and read is less than BOARD_FRESHNESS
// ago; either one failing means a new query.
struct CachedBoard {
    uint64_t stores = 0; // how many runs this server had stored when it was read
    std::chrono::steady_clock::time_point read;
    std::string body;
};
// Held for the lookup and for the insertion but not for the query between them, so two requests
// may read the same board at once.
std::mutex boardsMutex;
std::map<std::string, CachedBoard> cachedBoards;
std::atomic<uint64_t> storesDone{0};

void answer(httplib::Response& res, int status, const nlohmann::ordered_json& body) {
    res.status = status;
    res.set_content(body.dump(), JSON_TYPE);
}

void refuse(httplib::Response& res, int status, const std::string& reason) {
    answer(res, status, {{"error", reason}});
}

std::string reasonOf(int status) {
    switch (status) {
    case 400:
        return "the request is not one this server understands";
    case 404:
        return "there is nothing here";
    case 405:
        return "this method is not allowed here";
    case 408:
        return "the request took too long";
    case 413:
        return "the recording is larger than this server takes";
    case 414:
        return "the address is too long";
    case 431:
        return "the request's headers are too large";
    default:
        return "the server could not answer this request";
    }
}

// With --trust-proxy the client is the one the proxy in front saw: the last
// address it added to X-Forwarded-For. Without it that header is anyone's.
std::string clientAddress(const httplib::Request& req) {
    if (settings.trustProxy && req.has_header("X-Forwarded-For")) {
        std::string forwarded = req.get_header_value("X-Forwarded-For");
        // Entries before the last comma may have come with the client's own request. From "a, b"
        // the part after the comma is " b", and the two erases leave "b".
        size_t comma = forwarded.rfind(',');
        std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
        last.erase(0, last.find_first_not_of(' '));
        last.erase(last.find_last_not_of(' ') + 1);
        if (!last.empty())
            return last;
    }
    return req.remote_addr;
}

bool validInitials(const std::string& initials) {
    return initials.size() == INITIALS_LENGTH &&
           std::all_of(initials.begin(), initials.end(),
                       [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Gives the 32 raw digest bytes, not hex text; zero bytes can occur, so the length has to travel
// with them.
std::string sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

nlohmann::ordered_json gameJson(const GameResult& game) {
    return {{"score", game.score},           {"level", game.level},   {"rows", game.rows},
            {"startLevel", game.startLevel}, {"pieces", game.pieces}, {"ms", game.ms}};
}

BoardEntry entryOf(const std::string& board, const std::string& day, const GameResult& game) {
    return {board, day, game.score, game.level, game.rows, game.startLevel};
}

// Whole numbers only, in range: anything else is the client's mistake.
bool parseNumber(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    const char* end = text.data() + text.size();
    // The whole text must be used up: for "12x" at stops on the x and the result is false. value
    // may be written even then, or when out of range, so callers use it only after true.
    auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && value >= low && value <= high;
}

// Reads the body as it comes, up to the size limit and the time limit.
bool readBody(const httplib::ContentReader& reader, std::string& body, int& status) {
    // One deadline for the whole body, looked at only when a piece arrives; a silent connection is
    // left to httplib's own read timeout.
    auto deadline = std::chrono::steady_clock::now() + BODY_TIME_LIMIT;
    status = 0;
    bool whole = reader([&](const char* data, size_t length) {
        // Tested before the append, so body never outgrows maxBytes, even when no length was
        // announced. With the default of 4194304 bytes, a body of exactly that size passes and one
        // byte more gives 413.
        if (body.size() + length > settings.maxBytes) {
            status = 413;
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            status = 408;
            return false;
        }
        body.append(data, length);
        return true;
    });
    if (!whole && status == 0)
        status = 400;
    return whole;
}

void submit(const httplib::Request& req, httplib::Response& res,
            const httplib::ContentReader& reader) {
    // This handler gets a reader instead of a finished body, so a request that fails here or at
    // the next two checks is refused before its body is read.
    if (!rateLimit->admit(clientAddress(req)))
        return refuse(res, 429,
                      "too many submissions from this address: at most " +
                          std::to_string(settings.ratePerMinute) + " a minute");
    std::string initials = req.get_param_value("initials");
    if (!validInitials(initials))
        return refuse(res, 400, "the initials must be three letters A to Z");
    // A length announced above the limit is refused before a byte is read.
    std::string length = req.get_header_value("Content-Length");
    // A text without digits gives 0 and passes; readBody counts the real bytes anyway. A number
    // too large becomes the greatest value and is refused.
    if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > settings.maxBytes)
        return refuse(res, 413, reasonOf(413));
    std::string body;
    int status = 0;
    if (!readBody(reader, body, status))
        return refuse(res, status, reasonOf(status));
    if (body.empty())
        return refuse(res, 400, "the body holds no recording");

    Verdict verdict = verifyRecording(body);
    if (verdict.kind == Verdict::Kind::Refused)
        return refuse(res, 400, verdict.reason);
    // 503 and not 400: the check itself failed, which says nothing about the recording, so the
    // same one can be sent again.
    if (verdict.kind == Verdict::Kind::Failed)
        return refuse(res, 503, "the run could not be verified: " + verdict.reason);
    if (verdict.games.empty())
        return refuse(res, 400, "the recording holds no finished game");

    const GameResult* best = &verdict.games.front();
    nlohmann::ordered_json games = nlohmann::ordered_json::array();
    for (const GameResult& game : verdict.games) {
        games.push_back(gameJson(game));
        // Strictly greater, so a tie keeps the earlier game: of 300, 500 and 500 the second is
        // best.
        if (game.score > best->score)
            best = &game;
    }
    int64_t now = std::time(nullptr);
    // The best game alone enters the all-time board, while each game that dailyBoardDay gives a
    // day gets a daily entry: three games, two of them with a day, make 1 + 2 = 3 entries.
    NewRun run{sha256(body), initials, now, body, games.dump(), {entryOf("all", "", *best)}};
    for (const GameResult& game : verdict.games)
        if (game.timeOfDay)
            if (std::optional<int64_t> day = dailyBoardDay(now, *game.timeOfDay))
                run.entries.push_back(entryOf("daily", dayText(*day), game));

    int64_t id = 0;
    std::string error;
    StoreResult stored = settings.storage->store(run, id, error);
    if (stored == StoreResult::Duplicate)
        return refuse(res, 409, "this recording is already stored");
    if (stored == StoreResult::Failed)
        return refuse(res, 500, "the run could not be stored");
    // Raised only once the run is stored. Raised earlier, a reader could fetch the old board, tag
    // it with the new count and keep serving it until BOARD_FRESHNESS ran out.
    storesDone++;

    nlohmann::ordered_json boards = nlohmann::ordered_json::array();
    int64_t allTimeRank = 0;
    for (const BoardEntry& entry : run.entries) {
        int64_t rank = 0;
        // The run is already stored, so a failed rank query does not turn the answer into an
        // error; the rank is given as 0.
        if (!settings.storage->rankOf(entry, id, rank))
            rank = 0;
        nlohmann::ordered_json board = {{"board", entry.board}};
        if (!entry.day.empty())
            board["day"] = entry.day;
        board["rank"] = rank;
        boards.push_back(board);
        if (entry.board == "all")
            allTimeRank = rank;
    }
    answer(res, 201,
           {{"id", id},
            {"best", gameJson(*best)},
            {"games", games},
            {"rank", allTimeRank},
            {"boards", boards}});
}

// Fills the query from the parameters; false with the reason for a bad one.
bool boardQuery(const httplib::Request& req, BoardQuery& query, std::string& why) {
    query.board = req.has_param("board") ? req.get_param_value("board") : "all";
    if (query.board != "all" && query.board != "daily") {
        why = "board must be all or daily";
        return false;
    }
    if (query.board == "daily") {
        // A missing day means today, while a day that cannot be parsed is an error and does not
        // fall back to today.
        std::optional<int64_t> day = req.has_param("day")
                                         ? parseDay(req.get_param_value("day"))
                                         : std::optional<int64_t>(dayNumber(std::time(nullptr)));
        if (!day) {
            why = "day must be a date, YYYY-MM-DD";
            return false;
        }
        query.day = dayText(*day);
    }
    int64_t value = 0;
    if (req.has_param("startLevel")) {
        if (!parseNumber(req.get_param_value("startLevel"), 0, MAX_START_LEVEL, value)) {
            why = "startLevel must be a level from 0 to 9";
            return false;
        }
        query.startLevel = value;
    }
    query.limit = DEFAULT_ROWS;
    if (req.has_param("limit")) {
        if (!parseNumber(req.get_param_value("limit"), 1, MAX_ROWS, value)) {
            why = "limit must be a number from 1 to " + std::to_string(MAX_ROWS);
            return false;
        }
        query.limit = value;
    }
    return true;
}

std::string boardBody(const BoardQuery& query, bool& ok) {
    std::vector<BoardRow> rows;
    ok = settings.storage->board(query, rows);
    // Started as an array, because a default JSON value is null and a board without rows must read
    // as [].
    nlohmann::ordered_json runs = nlohmann::ordered_json::array();
    for (const BoardRow& row : rows)
        runs.push_back({{"rank", row.rank},
                        {"id", row.id},
                        {"initials", row.initials},
                        {"score", row.score},
                        {"level", row.level},
                        {"rows", row.rows},
                        {"startLevel", row.startLevel},
                        {"submitted", utcTimestamp(row.submitted)}});
    return nlohmann::ordered_json{{"runs", runs}}.dump();
}

void leaderboard(const httplib::Request& req, httplib::Response& res) {
    BoardQuery query;
    std::string why;
    if (!boardQuery(req, query, why))
        return refuse(res, 400, why);
    // Read before the board, so that a run stored meanwhile makes it stale.
    uint64_t stores = storesDone;
    auto now = std::chrono::steady_clock::now();
    // Every field boardQuery can set is part of the key, so differing queries never share a body;
    // -1 for no start level lies outside the accepted 0 to 9.
    std::string key = query.board + "/" + query.day + "/" +
                      std::to_string(query.startLevel.value_or(-1)) + "/" +
                      std::to_string(query.limit);
    {
        std::lock_guard<std::mutex> lock(boardsMutex);
        auto cached = cachedBoards.find(key);
        if (cached != cachedBoards.end() && cached->second.stores == stores &&
            now - cached->second.read < BOARD_FRESHNESS)
            return res.set_content(cached->second.body, JSON_TYPE);
    }
    bool ok = false;
    std::string body = boardBody(query, ok);
    if (!ok)
        return refuse(res, 500, "the board could not be read");
    {
        std::lock_guard<std::mutex> lock(boardsMutex);
        // Nothing else removes entries, so a full cache is emptied whole: at 1024 boards all go,
        // then this one is added.
        if (cachedBoards.size() >= MAX_CACHED_BOARDS)
            cachedBoards.clear();
        cachedBoards[key] = {stores, now, body};
    }
    res.set_content(body, JSON_TYPE);
}

void daily(const httplib::Request&, httplib::Response& res) {
    // Read once, so the day and its time of day belong together even if midnight passes meanwhile.
    int64_t today = dayNumber(std::time(nullptr));
    answer(res, 200, {{"day", dayText(today)}, {"timeOfDay", dailyTimeOfDay(today)}});
}

void recording(const httplib::Request& req, httplib::Response& res) {
    int64_t id = 0;
    // The route lets only digits through, but 0 and numbers beyond int64_t still fail here and are
    // answered as unknown runs.
    if (!parseNumber(req.matches[1].str(), 1, INT64_MAX, id))
        return refuse(res, 404, "there is no such run");
    std::string error;
    std::optional<std::string> bytes = settings.storage->recording(id, error);
    // An empty error means that no such run is stored; otherwise the read itself failed.
    if (!bytes)
        return error.empty() ? refuse(res, 404, "there is no such run")
                             : refuse(res, 500, "the recording could not be read");
    res.set_header("Content-Disposition",
                   "attachment; filename=\"kaplix-run-" + std::to_string(id) + ".kpr\"");
    res.set_content(*bytes, "application/octet-stream");
}

void page(const httplib::Request&, httplib::Response& res) {
    int64_t today = dayNumber(std::time(nullptr));
    BoardQuery allTime, daily;
    allTime.limit = daily.limit = DEFAULT_ROWS;
    daily.board = "daily";
    daily.day = dayText(today);
    std::vector<BoardRow> allRows, dailyRows;
    if (!settings.storage->board(allTime, allRows) || !settings.storage->board(daily, dailyRows))
        return refuse(res, 500, "the board could not be read");
    res.set_content(scoresPage(allRows, dailyRows, daily.day), "text/html; charset=utf-8");
}

void notAllowed(const httplib::Request&, httplib::Response& res) {
    refuse(res, 405, reasonOf(405));
}

} // namespace

void installApi(httplib::Server& server, const ApiSettings& given) {
    settings = given;
    rateLimit = std::make_unique<RateLimit>(settings.ratePerMinute);
    server.set_payload_max_length(settings.maxBytes);
    // Tells the page, on any answer, that a scores server is behind it.
    server.set_default_headers({{"X-Kaplix-Scores", "1"}});
    server.Post("/api/runs", submit);
    server.Get("/api/leaderboard", leaderboard);
    server.Get("/api/daily", daily);
    server.Get(R"(/api/runs/(\d+)/recording)", recording);
    server.Get("/scores", page);
    // A known address asked with another method says so.
    for (const char* path : {"/api/runs", "/api/leaderboard", "/api/daily",
                             R"(/api/runs/(\d+)/recording)", "/scores"}) {
        server.Put(path, notAllowed);
        server.Patch(path, notAllowed);
        server.Delete(path, notAllowed);
        // POST on /api/runs belongs to submit; likewise only that path lacks a GET handler of its
        // own, so its refusal is registered after the loop.
        if (std::string(path) != "/api/runs")
            server.Post(path, notAllowed);
    }
    server.Get("/api/runs", notAllowed);
    // Runs for refusals made by the handlers as well; their body is already filled, so only
    // answers still without one get the general reason.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            refuse(res, res.status, reasonOf(res.status));
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res,
                                    std::exception_ptr) { refuse(res, 500, reasonOf(500)); });
}
