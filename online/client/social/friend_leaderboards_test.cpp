// The offline score cache's periods under two time zones, the rule for names that become cache
// file names, and reply shapes the boards refuse.

#include "online/client/social/friend_leaderboards.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/core/log.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/user/user.h"

namespace
{

using Aerie::StrongPtr;

// Runs the leaderboard code against a scripted client, with the log silenced. The fixture replaces
// the process time zone, the device clock and the log hook in SetUp; TearDown restores the zone
// and clears both hooks, so no later test inherits them. The period test writes scores through
// CacheScore and reads them back from the cache's JSON. The other two tests feed tables of names
// and of service replies to the code and compare the outcome row by row.
void Quiet(const char*) {}

// timegm reads the fields as UTC whatever TZ holds, so the expected times are the same in both
// zones. tm_year counts from 1900 and tm_mon from 0: 4 January 2027 becomes 127, 0, 4.
int64_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<int64_t>(timegm(&fields));
}

// The time TestClock reports, in seconds since the Unix epoch; Cache sets it before each write.
int64_t g_now = 0;
int64_t TestClock(void*)
{
    return g_now;
}

class ScoreCachePeriods : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // The text is copied because the setenv below may invalidate it, and m_hadZone tells an
        // unset TZ from an empty one.
        const char* zone = std::getenv("TZ");
        m_zone = zone ? zone : "";
        m_hadZone = zone != nullptr;
        setenv("TZ", GetParam(), 1);
        // Makes the C library take up the new TZ; without it, local time conversions could go on
        // using the earlier zone.
        tzset();
        Aerie::SetLogHook(&Quiet);
        Aerie::SetDeviceClock(&TestClock, nullptr);
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "gr");
        m_user = m_client->GetUser("u1");
        m_user->SetAuthToken("token", "a1", true);
        m_system = m_client->GetFriendLeaderboardSystem();
        if (!m_system->GetScoreCache())
            m_system->Initialise();
    }
    void TearDown() override
    {
        // The user and the client go first, while the test clock and log hook are still installed.
        // m_system holds no reference of its own and must not be used after this.
        m_user = nullptr;
        m_client = nullptr;
        Aerie::SetDeviceClock(nullptr, nullptr);
        Aerie::SetLogHook(nullptr);
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    int32_t Score(const char* period)
    {
        // The cache nests account id, referenceId, period and score; "a1" is the id SetUp gave to
        // SetAuthToken.
        return m_system->GetScoreCache()->GetData()["a1"]["ClassicSprint"][period]["score"].AsInt();
    }
    void Cache(int64_t when, int32_t score)
    {
        g_now = when;
        m_system->CacheScore(m_user.Get(), "ClassicSprint", score, Aerie::JsonValue());
    }

    std::string m_zone;
    bool m_hadZone = false;
    StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<Aerie::User> m_user;
    Aerie::FriendLeaderboardSystem* m_system = nullptr;
};

TEST_P(ScoreCachePeriods, BestScoresPerUtcDayWeekAndAllTime)
{
    struct Row
    {
        const char* name;
        int64_t first;
        int64_t second;
        int32_t allTime, weekly, daily;
    };
    // Each row caches 100 and then 80, so 80 is expected only where the second time opens a new
    // period. 28 December 2026 is a Monday, and both its times share day and week. 3 January 2027
    // is a Sunday, so two seconds later day and week are both new. From 29 to 30 December only the
    // day changes.
    const Row rows[] = {
        {"a lower score the same day", Utc(2026, 12, 28, 10, 0, 0), Utc(2026, 12, 28, 23, 0, 0), 100, 100, 100},
        {"a lower score a second into Monday", Utc(2027, 1, 3, 23, 59, 59), Utc(2027, 1, 4, 0, 0, 1), 100, 80, 80},
        {"a lower score the next day of one week", Utc(2026, 12, 29, 12, 0, 0), Utc(2026, 12, 30, 12, 0, 0), 100,
         100, 80},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Without a fresh object the best scores of the row before would decide this one.
        m_system->GetScoreCache()->GetData().Parse("{}");
        Cache(row.first, 100);
        Cache(row.second, 80);
        EXPECT_EQ(Score("allTime"), row.allTime);
        EXPECT_EQ(Score("weekly"), row.weekly);
        EXPECT_EQ(Score("daily"), row.daily);
    }
    // Sunday's last second still belongs to the week that began the Monday before.
    EXPECT_EQ(Aerie::UtcWeekStart(Utc(2027, 1, 3, 23, 59, 59)), Utc(2026, 12, 28, 0, 0, 0));
    EXPECT_EQ(Aerie::UtcWeekStart(Utc(2027, 1, 4, 0, 0, 1)), Utc(2027, 1, 4, 0, 0, 0));
    EXPECT_EQ(Aerie::UtcDayStart(Utc(2027, 1, 4, 0, 0, 1)), Utc(2027, 1, 4, 0, 0, 0));
}

// Auckland is 13 hours ahead in these weeks: 10:00 and 23:00 UTC on 28 December fall on two local
// dates there, so the first row would fail if periods followed local time.
INSTANTIATE_TEST_SUITE_P(Zones, ScoreCachePeriods, ::testing::Values("UTC", "Pacific/Auckland"));

TEST(CacheFileNames, OnlyPlainPartsMakeFileNames)
{
    struct Row
    {
        const char* part;
        bool plain;
    };
    const Row rows[] = {{"ClassicSprint", true}, {"weekly_lastweek", true}, {"a-b.c", true}, {"", false},
                        {".hidden", false},      {"..", false},             {"a/b", false},  {"a\\b", false},
                        {"a b", false},          {nullptr, false}};
    for (const Row& row : rows)
        EXPECT_EQ(Aerie::IsPlainFileNamePart(row.part), row.plain) << (row.part ? row.part : "null");
}

TEST(BoardReplies, WrongShapesEndWithTheirMessages)
{
    Aerie::SetLogHook(&Quiet);
    StrongPtr<Aerie::Testing::ScriptedPlatform> platform = new Aerie::Testing::ScriptedPlatform();
    StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "gr");
    StrongPtr<Aerie::User> user = client->GetUser("u1");
    user->SetAuthToken("token", "a1", true);
    Aerie::FriendLeaderboardSystem* system = client->GetFriendLeaderboardSystem();
    Aerie::JsonValue definitions;
    // The second definition has a name but no referenceId, a shape ApplyLeaderboards has to get
    // through.
    definitions.Parse(R"([{"referenceId": "../up", "leaderboardName": "Up"}, {"leaderboardName": "none"}])");
    system->ApplyLeaderboards(definitions);
    StrongPtr<Aerie::Leaderboard> up = StrongPtr<Aerie::Leaderboard>::Adopt(system->GetLeaderboard("../up"));
    ASSERT_TRUE(up);
    StrongPtr<Aerie::UserLeaderboard> board =
        StrongPtr<Aerie::UserLeaderboard>::Adopt(up->GetUserLeaderboard(user.Get(), "allTime", false, false));
    EXPECT_EQ(board->GetCacheFileName(), "") << "a referenceId with a path keeps no cache file";

    class Heard : public Aerie::IUserLeaderboardListener
    {
    public:
        void OnLeaderboardUpdated(const char* message, Aerie::UserLeaderboard*, int32_t, int32_t) override
        {
            // A null message is recorded as the text "null", so the rows can compare it like the
            // others.
            m_last = message ? message : "null";
        }
        std::string m_last;
    };
    StrongPtr<Heard> heard(new Heard());
    board->AddListener(heard.Get());
    struct Row
    {
        const char* result;
        const char* message;
        uint32_t entries;
    };
    // The first reply has no data and the second has an object where an array belongs. A
    // LEADERBOARD_ERROR text is passed on, and one that is no text becomes "error". The last reply
    // is accepted, but of its three elements only the one with an aerieId becomes an entry.
    const Row rows[] = {
        {R"({"errorHandler": {}})", "no valid data or errorHandler", 0},
        {R"({"data": {}, "errorHandler": {}})", "no valid data or errorHandler", 0},
        {R"({"data": [], "errorHandler": {"LEADERBOARD_ERROR": "closed"}})", "closed", 0},
        {R"({"data": [], "errorHandler": {"LEADERBOARD_ERROR": {}}})", "error", 0},
        {R"({"data": [{"score": 5}, 7, {"aerieId": "p", "score": 1e12}], "errorHandler": {}})", "null", 1},
    };
    // One board takes all the replies in turn, so the accepted one must stay last: the check after
    // the loop reads the entry it left.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.result);
        Aerie::ServiceCall call("leaderboards", "getFriendLeaderboard");
        Aerie::JsonValue error;
        Aerie::JsonValue result;
        ASSERT_TRUE(result.Parse(row.result));
        board->OnRefreshReply(call, &error, &result);
        EXPECT_EQ(heard->m_last, row.message);
        EXPECT_EQ(board->GetEntryCount(), row.entries);
    }
    StrongPtr<Aerie::LeaderboardEntry> entry = StrongPtr<Aerie::LeaderboardEntry>::Adopt(board->GetEntry(0));
    EXPECT_EQ(entry->GetScore(), 2147483647) << "a score past the range saturates";
    board->RemoveListener(heard.Get());
    user = nullptr;
    client = nullptr;
    Aerie::SetLogHook(nullptr);
}

} // namespace
