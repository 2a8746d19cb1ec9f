// The API over HTTP, against each database: every answer of the table, a
// run stored and ranked, the boards, the daily challenge and the limits.

#include "replay/recording.h"
#include "tests/server/scores_support.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Runs each test once per database, against servers started for it and reached through a real HTTP
// client. Games come from recordGame, whose first argument is the time of day the game starts at:
// different values give different recordings, and the daily challenge's value makes a run count
// for it. Submissions are posted first, and their answers, with id, rank and boards, are then
// compared with what the leaderboard, recording and page requests return. Tests that count runs
// rely on a board that starts empty.
class ScoresApi : public EachDatabase {};

// A recording of this game by a version whose rules may differ.
std::string foreignRecording() {
    // The recording holds no game, yet its case expects "cannot replay" and not "no finished
    // game": the version has to be judged before the contents.
    RecordingEncoder encoder("99.0", {});
    encoder.end(0);
    encoder.close();
    return encoder.take();
}

std::string flippedInTheMiddle(std::string bytes) {
    // One bit changes and the length stays, so only a check of the contents can notice. The input
    // must not be empty. The middle lies beyond the header, since the answer expected is "damaged"
    // and not "not a recording".
    bytes[bytes.size() / 2] ^= 0x10;
    return bytes;
}

TEST_P(ScoresApi, AnswersEachRequestAsDocumented) {
    auto server = start({"--max-bytes", "100000"});
    httplib::Client client = server->client();
    std::string game = recordGame(101);
    struct Case {
        const char* what;
        const char* method;
        std::string path;
        std::string body;
        int status;
        const char* error; // part of the reason, or nullptr for a success
    };
    // The rows share one server and run in order: the first stores the game, so the second gets
    // 409 even under other initials. The %3Cb%3E decodes to three characters, so a check of the
    // length alone would let it pass. The oversized body is one byte above --max-bytes, and the
    // twenty-digit run id does not fit 64 bits, which has to end as an unknown run and not as a
    // server error.
    const Case cases[] = {
        {"a finished game", "POST", "/api/runs?initials=ABC", game, 201, nullptr},
        {"the same bytes again", "POST", "/api/runs?initials=XYZ", game, 409, "already stored"},
        {"lower-case initials", "POST", "/api/runs?initials=abc", recordGame(102), 400,
         "three letters"},
        {"two initials", "POST", "/api/runs?initials=AB", recordGame(102), 400, "three letters"},
        {"no initials", "POST", "/api/runs", recordGame(102), 400, "three letters"},
        {"initials with markup", "POST", "/api/runs?initials=%3Cb%3E", recordGame(102), 400,
         "three letters"},
        {"an empty body", "POST", "/api/runs?initials=ABC", "", 400, "no recording"},
        {"not a recording", "POST", "/api/runs?initials=ABC", std::string(300, 'x'), 400,
         "not a recording"},
        {"a damaged recording", "POST", "/api/runs?initials=ABC", flippedInTheMiddle(game), 400,
         "damaged"},
        {"a recording cut before its header ends", "POST", "/api/runs?initials=ABC",
         game.substr(0, 20), 400, "not a recording"},
        {"another version's rules", "POST", "/api/runs?initials=ABC", foreignRecording(), 400,
         "cannot replay"},
        {"no finished game", "POST", "/api/runs?initials=ABC", recordGame(103, 0, false), 400,
         "no finished game"},
        {"above the size limit", "POST", "/api/runs?initials=ABC", std::string(100001, 'x'), 413,
         "larger"},
        {"the board", "GET", "/api/leaderboard", "", 200, nullptr},
        {"another board", "GET", "/api/leaderboard?board=weekly", "", 400, "board"},
        {"a day that is no date", "GET", "/api/leaderboard?board=daily&day=2026-02-30", "", 400,
         "day"},
        {"a start level out of range", "GET", "/api/leaderboard?startLevel=10", "", 400,
         "startLevel"},
        {"a limit of nothing", "GET", "/api/leaderboard?limit=0", "", 400, "limit"},
        {"a limit that is no number", "GET", "/api/leaderboard?limit=1e3", "", 400, "limit"},
        {"today's challenge", "GET", "/api/daily", "", 200, nullptr},
        {"a run that is not there", "GET", "/api/runs/999999/recording", "", 404, "no such run"},
        {"a run id out of range", "GET", "/api/runs/99999999999999999999/recording", "", 404,
         "no such run"},
        {"a path that is not there", "GET", "/api/nothing", "", 404, "nothing here"},
        {"the wrong method", "DELETE", "/api/leaderboard", "", 405, "not allowed"},
        {"a list of runs", "GET", "/api/runs", "", 405, "not allowed"},
        {"a post to the board", "POST", "/api/leaderboard", "x", 405, "not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Result result = std::string(c.method) == "POST"
                                     ? client.Post(c.path.c_str(), c.body, "text/plain")
                                 : std::string(c.method) == "DELETE" ? client.Delete(c.path.c_str())
                                                                     : client.Get(c.path.c_str());
        // The result is empty when no response arrived, and the lines below dereference it.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status) << result->body;
        // With exceptions off, text that is no JSON gives a discarded value, which the next check
        // reports together with the body. Errors have to be JSON objects too.
        nlohmann::json body = nlohmann::json::parse(result->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << result->body;
        if (c.error) {
            ASSERT_TRUE(body["error"].is_string()) << result->body;
            EXPECT_NE(body["error"].get<std::string>().find(c.error), std::string::npos)
                << result->body;
            // A refusal carries its reason and nothing else.
            EXPECT_EQ(body.size(), 1u) << result->body;
        }
    }
}

TEST_P(ScoresApi, RanksStoresAndServesRuns) {
    auto server = start();
    httplib::Client client = server->client();
    // The second game alone starts at level 3, which the filter by start level relies on below.
    std::vector<std::string> games = {recordGame(201), recordGame(202, 3), recordGame(203)};
    std::vector<nlohmann::json> answers;
    for (const std::string& game : games) {
        Answer answer = post(client, "/api/runs?initials=KAP", game);
        ASSERT_EQ(answer.status, 201) << answer.body;
        answers.push_back(answer.json);
        const nlohmann::json& best = answer.json["best"];
        for (const char* key : {"score", "level", "rows", "startLevel", "pieces", "ms"})
            EXPECT_TRUE(best[key].is_number_integer()) << key;
        EXPECT_GT(best["pieces"].get<int>(), 0);
        EXPECT_GT(best["ms"].get<int>(), 0);
        // Each recording holds a single game, so the best game has to be that one.
        EXPECT_EQ(answer.json["games"].size(), 1u);
        EXPECT_EQ(answer.json["games"][0], best);
        EXPECT_EQ(answer.json["boards"][0]["board"], "all");
        EXPECT_EQ(answer.json["boards"][0]["rank"], answer.json["rank"]);
    }
    EXPECT_EQ(answers[1]["best"]["startLevel"], 3);

    Answer board = get(client, "/api/leaderboard?board=all&limit=10");
    ASSERT_EQ(board.status, 200);
    const nlohmann::json& runs = board.json["runs"];
    ASSERT_EQ(runs.size(), 3u);
    for (size_t i = 0; i < runs.size(); i++) {
        // Ranks are places counted from 1, so two equal scores would still get different ranks
        // here.
        EXPECT_EQ(runs[i]["rank"], i + 1);
        EXPECT_EQ(runs[i]["initials"], "KAP");
        if (i > 0) {
            EXPECT_GE(runs[i - 1]["score"].get<int>(), runs[i]["score"].get<int>());
        }
        // The rank each submission was told is its place among those before it.
        for (const nlohmann::json& answer : answers)
            if (answer["id"] == runs[i]["id"]) {
                EXPECT_EQ(answer["best"]["score"], runs[i]["score"]);
            }
        // A UTC timestamp such as 2026-12-19T01:02:03Z has 20 characters.
        EXPECT_EQ(runs[i]["submitted"].get<std::string>().size(), 20u);
    }
    Answer third = get(client, "/api/leaderboard?startLevel=3");
    ASSERT_EQ(third.json["runs"].size(), 1u);
    EXPECT_EQ(third.json["runs"][0]["id"], answers[1]["id"]);
    EXPECT_EQ(get(client, "/api/leaderboard?limit=2").json["runs"].size(), 2u);

    // The answers were collected in the order of the games, so the same index pairs an id with the
    // bytes sent. The id is a JSON number, which dump() writes as bare digits for the path.
    for (size_t i = 0; i < games.size(); i++) {
        Answer bytes = get(client, "/api/runs/" + answers[i]["id"].dump() + "/recording");
        EXPECT_EQ(bytes.status, 200);
        EXPECT_EQ(bytes.body, games[i]);
    }
    Answer page = get(client, "/scores");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<td>KAP</td>"), std::string::npos);
}

TEST_P(ScoresApi, EntersTheDaysChallengeOnItsBoard) {
    auto server = start();
    httplib::Client client = server->client();
    Answer daily = get(client, "/api/daily");
    ASSERT_EQ(daily.status, 200);
    std::string day = daily.json["day"];
    unsigned timeOfDay = daily.json["timeOfDay"];

    // Nothing in the request names the challenge: the time of day inside the recording is what
    // enters the run on the daily board.
    Answer challenge = post(client, "/api/runs?initials=DAY", recordGame(timeOfDay));
    ASSERT_EQ(challenge.status, 201) << challenge.body;
    const nlohmann::json& boards = challenge.json["boards"];
    ASSERT_EQ(boards.size(), 2u) << challenge.body;
    EXPECT_EQ(boards[1]["board"], "daily");
    EXPECT_EQ(boards[1]["day"], day);
    EXPECT_EQ(boards[1]["rank"], 1);
    // One second off is no longer the challenge, so this run gets the overall board only. The
    // modulo turns 86399 + 1 into 0, a valid time of day.
    Answer other = post(client, "/api/runs?initials=ANY", recordGame((timeOfDay + 1) % 86400));
    ASSERT_EQ(other.status, 201) << other.body;
    EXPECT_EQ(other.json["boards"].size(), 1u);

    Answer board = get(client, "/api/leaderboard?board=daily&day=" + day);
    ASSERT_EQ(board.json["runs"].size(), 1u) << board.body;
    EXPECT_EQ(board.json["runs"][0]["initials"], "DAY");
    // Without a day the daily board is today's; a day without runs, as in the next check, is an
    // empty list and no error.
    EXPECT_EQ(get(client, "/api/leaderboard?board=daily").json, board.json);
    EXPECT_EQ(get(client, "/api/leaderboard?board=daily&day=2000-01-01").json["runs"].size(), 0u);
}

TEST_P(ScoresApi, LimitsSubmissionsPerAddress) {
    auto server = start({"--rate", "2"});
    httplib::Client client = server->client();
    EXPECT_EQ(post(client, "/api/runs?initials=ABC", recordGame(301)).status, 201);
    // A refused recording uses up the allowance as well: with two a minute, the valid game after
    // it gets 429.
    EXPECT_EQ(post(client, "/api/runs?initials=ABC", "x").status, 400);
    Answer third = post(client, "/api/runs?initials=ABC", recordGame(302));
    EXPECT_EQ(third.status, 429);
    EXPECT_NE(third.json["error"].get<std::string>().find("2 a minute"), std::string::npos);
    // Without --trust-proxy, a forwarded address is anyone's to claim.
    EXPECT_EQ(post(client, "/api/runs?initials=ABC", recordGame(302),
                   {{"X-Forwarded-For", "203.0.113.9"}})
                  .status,
              429);

    // At one a minute, the 400s show that both requests passed the limit and failed only on their
    // body.
    auto proxied = start({"--rate", "1", "--trust-proxy"});
    httplib::Client behind = proxied->client();
    for (const char* address : {"203.0.113.1", "10.0.0.1, 203.0.113.2"})
        EXPECT_EQ(
            post(behind, "/api/runs?initials=ABC", "x", {{"X-Forwarded-For", address}}).status,
            400);
    // This address came last in the earlier list of two, and it is now over its limit: the last
    // entry is the one counted. Had it been the first, this request would have been answered 400.
    EXPECT_EQ(
        post(behind, "/api/runs?initials=ABC", "x", {{"X-Forwarded-For", "203.0.113.2"}}).status,
        429);
}

// Several servers on one database keep one board, and the same bytes sent to
// both are stored once.
TEST_P(ScoresApi, TwoServersShareOneBoard) {
    auto first = start();
    auto second = start();
    httplib::Client a = first->client(), b = second->client();
    std::string game = recordGame(401);
    ASSERT_EQ(post(a, "/api/runs?initials=ONE", game).status, 201);
    // The second server never received these bytes before, so the duplicate has to be found
    // through the shared database and not in a server's memory.
    EXPECT_EQ(post(b, "/api/runs?initials=TWO", game).status, 409);
    ASSERT_EQ(post(b, "/api/runs?initials=TWO", recordGame(402)).status, 201);
    EXPECT_EQ(get(a, "/api/leaderboard").json, get(b, "/api/leaderboard").json);
    EXPECT_EQ(get(a, "/api/leaderboard").json["runs"].size(), 2u);
}

// The parameter becomes the end of each test's name, so it may hold only letters, digits and
// underscores, and no value may appear twice.
INSTANTIATE_TEST_SUITE_P(Databases, ScoresApi, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

} // namespace
