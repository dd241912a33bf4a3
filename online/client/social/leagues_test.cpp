// League replies of odd shapes, read without a service: rows the reader skips, a reply without rows
// that keeps the ones held, scores that are missing or out of range, feeds without a player, and
// the trophy changes a synchronisation reports.

#include "online/client/social/leagues.h"

#include <string>

#include <gtest/gtest.h>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/user/user.h"

namespace
{

using Aerie::StrongPtr;

void Quiet(const char*) {}

class LeagueReplies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetLogHook(&Quiet);
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "gr");
        m_user = m_client->GetUser("u1");
        m_user->SetAuthToken("token", "me", true);
    }
    void TearDown() override { Aerie::SetLogHook(nullptr); }

    static Aerie::JsonValue Json(const char* text)
    {
        Aerie::JsonValue value;
        EXPECT_TRUE(value.Parse(text)) << text;
        return value;
    }
    // aerieId:todayRank/yesterdayRank=today in list order.
    static std::string Rows(Aerie::League& league)
    {
        std::string text;
        for (uint32_t i = 0; i < league.GetSize(); ++i)
        {
            StrongPtr<Aerie::LeagueEntry> entry = StrongPtr<Aerie::LeagueEntry>::Adopt(league.GetLeagueEntry(i));
            text += std::string(entry->PlayerLink()->GetId("aerieId")) + ":" + std::to_string(entry->GetRank(0)) +
                    "/" + std::to_string(entry->GetRank(1)) + "=" + std::to_string(entry->GetScore(0)) + " ";
        }
        return text;
    }

    StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<Aerie::User> m_user;
};

TEST_F(LeagueReplies, RowsWithoutANameOrAnObjectAreSkippedAndAReplyWithoutRowsKeepsThem)
{
    StrongPtr<Aerie::League> league(new Aerie::League(m_client.Get(), m_user.Get()));
    Aerie::JsonValue reply = Json(R"({"leagueId": "owls", "displayName": "Owls", "results": {
        "a": {"displayName": "A", "todayScore": 5, "yesterdayScore": 9},
        "b": {"displayName": "", "todayScore": 50},
        "c": {"todayScore": 60},
        "d": 7,
        "": {"displayName": "E"},
        "f": {"displayName": "F", "todayScore": 1e10, "yesterdayScore": 1},
        "g": {"displayName": "G", "todayScore": "70", "yesterdayScore": 2}}})");
    league->Parse(reply);
    // A score beyond int32 saturates as the value reads it; a text is no score.
    EXPECT_EQ(Rows(*league), "f:1/3=2147483647 a:2/1=5 g:3/2=0 ");
    int32_t total = 7;
    EXPECT_FALSE(league->GetTotalScore(&total)) << "no score in the reply";
    EXPECT_EQ(total, 0);

    Aerie::JsonValue without = Json(R"({"displayName": "Owls II", "score": 12, "results": []})");
    league->Parse(without);
    EXPECT_EQ(Rows(*league), "f:1/3=2147483647 a:2/1=5 g:3/2=0 ");
    EXPECT_STREQ(league->GetName(), "Owls II");
    EXPECT_STREQ(league->GetId(), "owls");
    EXPECT_TRUE(league->GetTotalScore(&total));
    EXPECT_EQ(total, 12);
    Aerie::JsonValue negative = Json(R"({"score": -4})");
    league->Parse(negative);
    EXPECT_FALSE(league->GetTotalScore(&total));
    EXPECT_EQ(total, 0);

    // The rows name their players in the user's pool: a second league shares the record.
    StrongPtr<Aerie::League> other(new Aerie::League(m_client.Get(), m_user.Get()));
    Aerie::JsonValue again = Json(R"({"results": {"a": {"displayName": "A again"}}})");
    other->Parse(again);
    StrongPtr<Aerie::LeagueEntry> first = StrongPtr<Aerie::LeagueEntry>::Adopt(league->GetLeagueEntry(1));
    StrongPtr<Aerie::LeagueEntry> shared = StrongPtr<Aerie::LeagueEntry>::Adopt(other->GetLeagueEntry(0));
    EXPECT_EQ(first->PlayerLink(), shared->PlayerLink());
    EXPECT_STREQ(first->PlayerLink()->GetDisplayName(), "A again");
}

TEST_F(LeagueReplies, TheUsersLocalScoreRaisesOnlyItsOwnRow)
{
    StrongPtr<Aerie::League> league(new Aerie::League(m_client.Get(), m_user.Get()));
    Aerie::JsonValue reply = Json(R"({"results": {
        "me": {"displayName": "Me", "todayScore": 10, "yesterdayScore": 5},
        "x": {"displayName": "X", "todayScore": 20, "yesterdayScore": 1}}})");
    league->Parse(reply);
    const struct
    {
        const char* m_aerieId;
        int32_t m_score;
        const char* m_meta;
        const char* m_rows;
    } steps[] = {
        {"me", 9, "m", "x:1/2=20 me:2/1=10 "},
        {"me", 10, "m", "x:1/2=20 me:2/1=10 "},
        {"me", 30, nullptr, "x:1/2=20 me:2/1=10 "},
        {"nobody", 99, "m", "x:1/2=20 me:2/1=10 "},
        {"me", 21, "m", "me:1/1=21 x:2/2=20 "},
    };
    for (const auto& step : steps)
    {
        league->ApplyLocalScore(step.m_aerieId, step.m_score, step.m_meta);
        EXPECT_EQ(Rows(*league), step.m_rows) << step.m_aerieId << " " << step.m_score;
    }
}

TEST_F(LeagueReplies, FeedEventsWithoutAPlayerAreListedEmptyAndOrderedByTime)
{
    StrongPtr<Aerie::LeagueFeed> feed(new Aerie::LeagueFeed(m_client.Get(), m_user.Get()));
    Aerie::JsonValue reply = Json(R"({
        "e1": {"aerieId": "a", "displayName": "A", "score": 2.5, "ts": 30, "leagueName": "Owls"},
        "e2": {"score": 9, "ts": 10},
        "e3": "not an event",
        "e4": {"aerieId": "b", "ts": 5, "scoreMetaData": 4}})");
    feed->Parse(&reply);
    ASSERT_EQ(feed->GetLeagueFeedEntryCount(), 3u);
    std::string listed;
    for (uint32_t i = 0; i < feed->GetLeagueFeedEntryCount(); ++i)
    {
        StrongPtr<Aerie::LeagueFeedEntry> event = StrongPtr<Aerie::LeagueFeedEntry>::Adopt(feed->GetLeagueFeedEntry(i));
        StrongPtr<Aerie::Player> player = StrongPtr<Aerie::Player>::Adopt(event->GetPlayer());
        listed += std::string(player ? player->GetId("aerieId") : "-") + "@" + std::to_string(event->GetTimestamp()) +
                  "=" + std::to_string(event->GetScore()) + "[" + event->GetScoreMetaData() + "] ";
    }
    // An event without a player keeps nothing of its own, its time included.
    EXPECT_EQ(listed, "-@0=0.000000[] b@5=0.000000[] a@30=2.500000[] ");
    EXPECT_EQ(StrongPtr<Aerie::LeagueFeedEntry>::Adopt(feed->GetLeagueFeedEntry(3)).Get(), nullptr);
    Aerie::JsonValue notAnObject = Json("[1]");
    feed->Parse(&notAnObject);
    EXPECT_EQ(feed->GetLeagueFeedEntryCount(), 3u);
}

class TrophyJournal : public Aerie::ILeagueListener
{
public:
    void OnTrophyCountChanged(Aerie::LeagueSystem*, Aerie::User* user, uint32_t gold, uint32_t silver,
                              uint32_t bronze) override
    {
        m_heard.push_back(std::string(user && user->GetAerieId() ? user->GetAerieId() : "null") + " " + std::to_string(gold) + " " +
                          std::to_string(silver) + " " + std::to_string(bronze));
    }
    std::vector<std::string> m_heard;
};

TEST_F(LeagueReplies, ASyncReplysTrophyDeltasReachTheLeagueListeners)
{
    StrongPtr<TrophyJournal> journal(new TrophyJournal());
    m_client->GetLeagueSystem()->AddListener(journal.Get());
    const char* const replies[] = {
        R"({"trophies": {"gold": 3, "deltas": {"gold": 1, "bronze": 2}}})",
        R"({"trophies": {"gold": 3, "deltas": {"gold": 0, "silver": "5"}}})",
        R"({"trophies": {"gold": 3, "deltas": [1, 2, 3]}})",
        R"({"trophies": {"gold": 3}})",
        R"({"trophies": null})",
        R"({"trophies": {"deltas": {"silver": 4}}})",
    };
    for (const char* text : replies)
    {
        Aerie::JsonValue reply = Json(text);
        m_user->ApplySyncedUserData(reply, 0);
    }
    EXPECT_EQ(journal->m_heard, (std::vector<std::string>{"me 1 0 2", "me 0 4 0"}));
    m_client->GetLeagueSystem()->RemoveListener(journal.Get());
}

} // namespace
