// The daily challenge's calendar and the page's escaping, in this process.

#include "server/daily.h"
#include "server/rate_limit.h"
#include "server/scores_page.h"

#include <gtest/gtest.h>

namespace {

// Checks the calendar, escaping and rate limit with fixed inputs, without starting a server. Days
// are counted from 1970-01-01, and the day number gives the challenge's time of day, which in turn
// decides the board a submission counts for. The tests pass in each moment as an argument, so the
// ends of a day and of a minute are hit exactly and without waiting.
constexpr int64_t DAY_2026_12_19 = 20806;

TEST(DailyChallenge, NamesDaysAndTheirTimeOfDay) {
    EXPECT_EQ(dayText(0), "1970-01-01");
    EXPECT_EQ(dayText(DAY_2026_12_19), "2026-12-19");
    EXPECT_EQ(dayNumber(DAY_2026_12_19 * SECONDS_PER_DAY + 86399), DAY_2026_12_19);
    // The second before the epoch belongs to day -1: the division has to round down, where plain
    // integer division would give 0.
    EXPECT_EQ(dayNumber(-1), -1);
    EXPECT_EQ(parseDay("2026-12-19"), DAY_2026_12_19);
    for (const char* bad :
         {"2026-02-30", "2026-1-19", "2026-12-19x", "", "20261219xx", "2026-13-01"})
        EXPECT_FALSE(parseDay(bad)) << bad;
    EXPECT_EQ(dailyTimeOfDay(0), 0u);
    EXPECT_EQ(dailyTimeOfDay(DAY_2026_12_19), DAY_2026_12_19 * 7919 % 86400);
    // Day 20806 gives 84314; the next day passes 86400 and wraps round to 5833.
    EXPECT_NE(dailyTimeOfDay(DAY_2026_12_19), dailyTimeOfDay(DAY_2026_12_19 + 1));
    EXPECT_EQ(utcTimestamp(DAY_2026_12_19 * SECONDS_PER_DAY + 3723), "2026-12-19T01:02:03Z");
}

TEST(DailyChallenge, CountsForItsDayAndAGracePeriodAfter) {
    int64_t midnight = (DAY_2026_12_19 + 1) * SECONDS_PER_DAY;
    uint32_t s = dailyTimeOfDay(DAY_2026_12_19);
    uint32_t next = dailyTimeOfDay(DAY_2026_12_19 + 1);
    // A time of day counts from its day's first second until just before the grace period ends.
    // Right after midnight two days are therefore open at once, and the time of day tells them
    // apart.
    struct Case {
        int64_t submitted;
        uint32_t timeOfDay;
        std::optional<int64_t> day;
    } cases[] = {
        {midnight - 1, s, DAY_2026_12_19},
        {midnight - SECONDS_PER_DAY, s, DAY_2026_12_19},
        {midnight + DAILY_GRACE_SECONDS - 1, s, DAY_2026_12_19},
        {midnight + DAILY_GRACE_SECONDS, s, std::nullopt},
        {midnight, next, DAY_2026_12_19 + 1},
        {midnight - 1, next, std::nullopt},
        {midnight - 1, s + 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dailyBoardDay(c.submitted, c.timeOfDay), c.day)
            << c.submitted << " " << c.timeOfDay;
}

TEST(ScoresPage, EscapesEveryText) {
    EXPECT_EQ(escapeHtml("<script>a&'\"</script>"),
              "&lt;script&gt;a&amp;&#39;&quot;&lt;/script&gt;");
    std::string page = scoresPage({{1, 7, "<i>", 10, 1, 2, 0, 0}}, {}, "2026-12-19");
    // This also forbids the page's own markup to use that tag.
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_NE(page.find("&lt;i&gt;"), std::string::npos);
}

TEST(RateLimit, AdmitsSoManyAMinuteForEachAddress) {
    RateLimit limit(2);
    RateLimit::Clock::time_point t0{};
    EXPECT_TRUE(limit.admit("a", t0));
    EXPECT_TRUE(limit.admit("a", t0));
    EXPECT_FALSE(limit.admit("a", t0 + std::chrono::seconds(59)));
    EXPECT_TRUE(limit.admit("b", t0 + std::chrono::seconds(59)));
    EXPECT_TRUE(limit.admit("a", t0 + std::chrono::seconds(60)));
}

} // namespace
