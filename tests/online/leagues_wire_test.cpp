// Leagues over the Linux platform against the loopback service: a league's rows ranked for today
// and yesterday, the read calls answered from kept objects inside the service's ttl, joining and
// leaving (which reopen the windows), the service's refusals as codes, the local score, the
// activity feed, the top lists and the user's own row.

#include <ctime>

#include "online/client/net/server_time.h"
#include "online/client/social/leagues.h"
#include "online/client/state/error.h"
#include "tests/online/social_wire_fixture.h"

namespace
{

using namespace social_wire;
using Aerie::Error;
using Aerie::League;
using Aerie::LeagueEntry;
using Aerie::LeagueFeed;
using Aerie::LeaguesList;
using Aerie::LeagueSystem;

// Every answer as "<operation> <request id> <code or ok> <message>", with the last object kept.
class LeagueJournal : public Aerie::ILeagueListener
{
public:
    // Writes "data 12 ok" for a null error and, for example, "join 7 5 new league is full" for a
    // failure. The text is copied here, during the callback, so the journal does not need the
    // Error afterwards.
    void Add(const char* operation, uint32_t id, Error* error)
    {
        m_heard.push_back(std::string(operation) + " " + std::to_string(id) + " " +
                          (error ? std::to_string(error->GetCode()) + " " + error->GetMessage() : std::string("ok")));
    }
    void OnJoinLeague(LeagueSystem*, uint32_t id, Error* error, const char* leagueId, uint32_t count) override
    {
        Add("join", id, error);
        // A failed join can give a null league id. It is tested first because a std::string cannot
        // be built from a null pointer, and it is written as "null/0" when the count is 0.
        m_joined = leagueId ? std::string(leagueId) + "/" + std::to_string(count) : "null/" + std::to_string(count);
    }
    void OnLeaveLeague(LeagueSystem*, uint32_t id, Error* error) override { Add("leave", id, error); }
    void OnUpdateLeagueScore(LeagueSystem*, uint32_t id, Error* error) override { Add("score", id, error); }
    void OnUpdateUser(LeagueSystem*, uint32_t id, Error* error) override { Add("user", id, error); }
    void OnLeagueData(LeagueSystem*, uint32_t id, Error* error, League* league) override
    {
        Add("data", id, error);
        // The StrongPtr keeps the league alive after the callback. It is replaced on failures too,
        // so a test that needs an earlier league takes its own handle.
        m_league = league;
    }
    void OnRecentActivity(LeagueSystem*, uint32_t id, Error* error, LeagueFeed* feed) override
    {
        Add("activity", id, error);
        m_feed = feed;
    }
    void OnRecommendedLeague(LeagueSystem*, uint32_t id, Error* error, League* league) override
    {
        Add("recommended", id, error);
        // Shares m_league with OnLeagueData, so a recommendation replaces the league last read.
        m_league = league;
    }
    void OnCurrentTopLeagues(LeagueSystem*, uint32_t id, Error* error, LeaguesList* list) override
    {
        Add("today", id, error);
        // The three kinds of top list share m_list. A test that compares two of them must copy the
        // first before asking for the next.
        m_list = list;
    }
    void OnPreviousTopLeagues(LeagueSystem*, uint32_t id, Error* error, LeaguesList* list) override
    {
        Add("yesterday", id, error);
        m_list = list;
    }
    void OnGrandTopLeagues(LeagueSystem*, uint32_t id, Error* error, LeaguesList* list) override
    {
        Add("grand", id, error);
        m_list = list;
    }
    void OnUserInfo(LeagueSystem*, uint32_t id, Error* error, LeagueEntry* entry) override
    {
        Add("info", id, error);
        m_entry = entry;
    }

    std::vector<std::string> m_heard;
    std::string m_joined;
    StrongPtr<League> m_league;
    StrongPtr<LeagueFeed> m_feed;
    StrongPtr<LeaguesList> m_list;
    StrongPtr<LeagueEntry> m_entry;
};

// One journal listens to the league system for the whole test. Ask and AskAtOnce empty it, make
// one call and return that call's answer, and the other helpers read the peer's log or write a
// league as text.
class LeagueWire : public SocialWire
{
protected:
    void SetUp() override
    {
        // An ASSERT in the base SetUp returns only from the base. Without this check the next
        // lines would go on to use a client that may not exist.
        ASSERT_NO_FATAL_FAILURE(SocialWire::SetUp());
        m_journal = new LeagueJournal();
        Leagues().AddListener(m_journal.Get());
    }
    void TearDown() override
    {
        // The journal is taken off the system while the client is still there, and only then
        // released.
        Leagues().RemoveListener(m_journal.Get());
        m_journal = nullptr;
    }
    LeagueSystem& Leagues() { return *m_client->GetLeagueSystem(); }

    // What the call answered, without its request id (checked against the one the call gave).
    std::string Ask(const std::function<void(uint32_t*)>& call)
    {
        m_journal->m_heard.clear();
        // The id starts at 0 and is filled by the call. Answer later compares it with the one the
        // listener was given.
        uint32_t id = 0;
        call(&id);
        // The wait ends at the first message, which may already have come inside the call, so Ask
        // serves both immediate and network answers.
        EXPECT_TRUE(PumpUntil([&] { return !m_journal->m_heard.empty(); }));
        return Answer(id);
    }
    // The answer given before the call returned, or "nothing".
    std::string AskAtOnce(const std::function<void(uint32_t*)>& call)
    {
        m_journal->m_heard.clear();
        uint32_t id = 0;
        // Nothing is pumped after the call, so a message can only have been given before it
        // returned. "nothing" therefore means that the answer is still to come.
        call(&id);
        return Answer(id);
    }
    // Takes the id out of the last line heard and checks it. For "data 12 ok" the spaces are at 4
    // and 7, so characters 5 and 6 give the id "12". Erasing three characters from position 4
    // leaves "data ok", which tests can compare without knowing the id.
    std::string Answer(uint32_t id)
    {
        if (m_journal->m_heard.empty())
            return "nothing";
        std::string heard = m_journal->m_heard.back();
        const size_t first = heard.find(' ');
        const size_t second = heard.find(' ', first + 1);
        EXPECT_EQ(heard.substr(first + 1, second - first - 1), std::to_string(id)) << heard;
        return heard.erase(first, second - first);
    }
    size_t Sent(const char* method) const
    {
        size_t count = 0;
        for (const Json::Value& entry : m_peer->Log())
            count += entry["service"].asString() == "leagues" && entry["method"].asString() == method ? 1 : 0;
        return count;
    }
    // Later entries overwrite earlier ones, so the result is the parameters of the latest such
    // call, or a null value if the method was never called.
    Json::Value LastParams(const char* method) const
    {
        Json::Value params;
        for (const Json::Value& entry : m_peer->Log())
        {
            if (entry["service"].asString() == "leagues" && entry["method"].asString() == method)
                params = entry["params"];
        }
        return params;
    }
    std::string Named(const std::string& name)
    {
        const std::string id = m_peer->CreateAccount();
        // The name is pasted into JSON text unescaped, so it must not contain quotes or
        // backslashes.
        m_peer->SetProfile(id, Parse(("{\"displayName\": \"" + name + "\"}").c_str()));
        return id;
    }
    // name:todayRank/yesterdayRank=todayScore in list order.
    static std::string Rows(League& league)
    {
        std::string text;
        for (uint32_t i = 0; i < league.GetSize(); ++i)
        {
            StrongPtr<LeagueEntry> entry = StrongPtr<LeagueEntry>::Adopt(league.GetLeagueEntry(i));
            StrongPtr<Aerie::Player> player = StrongPtr<Aerie::Player>::Adopt(entry->GetPlayer());
            // Day 0 is today and day 1 is yesterday, for ranks and scores alike. The rows are not
            // sorted here, because their order is part of what is tested.
            text += std::string(player->GetDisplayName()) + ":" + std::to_string(entry->GetRank(0)) + "/" +
                    std::to_string(entry->GetRank(1)) + "=" + std::to_string(entry->GetScore(0)) + " ";
        }
        return text;
    }
    bool ServerTimeKnown()
    {
        return PumpUntil([&] {
            uint32_t now = 0;
            return m_client->GetServerTimeSystem()->GetServerTime(now);
        });
    }
    // The machine's own clock dates the scores, and the peer runs on the same machine, so "today"
    // means the same to both.
    static int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

    StrongPtr<LeagueJournal> m_journal;
};

TEST_F(LeagueWire, ALeagueIsRankedForTodayAndYesterdayAndKeptForItsTtl)
{
    StrongPtr<User> user = Guest();
    // The name is set on the peer, which is where the league rows get it. The client's own profile
    // is not touched.
    m_peer->SetProfile(AccountOf(*user), Parse(R"({"displayName": "Me"})"));
    const std::string bea = Named("Bea");
    const std::string cal = Named("Cal");
    for (const std::string& id : {AccountOf(*user), bea, cal})
        m_peer->PutInLeague(id, "owls", "Night Owls");
    // Today Bea leads, yesterday the user did: the list follows today.
    const int64_t yesterday = Now() - 86400;
    // Today's scores are 80, 50 and 20 for Bea, Me and Cal, giving ranks 1, 2 and 3. Yesterday's
    // are 90, 30 and 10 for Me, Cal and Bea, giving Bea rank 3, Me rank 1 and Cal rank 2.
    m_peer->AddLeagueScore(AccountOf(*user), 50, Now(), "me-today");
    m_peer->AddLeagueScore(AccountOf(*user), 90, yesterday);
    m_peer->AddLeagueScore(bea, 80, Now());
    m_peer->AddLeagueScore(bea, 10, yesterday);
    m_peer->AddLeagueScore(cal, 20, Now());
    m_peer->AddLeagueScore(cal, 30, yesterday);
    // Bea's record is deliberately uneven: a number stands among the tags, the user trophies lack
    // silver, and the league trophies have nothing but silver.
    m_peer->SetLeagueMember(bea, Parse(R"({"countryId": "NZ", "tags": ["night", 7, "owl"], "userMetaData": "u",
                                          "userTrophies": {"gold": 2, "bronze": 1}, "leagueTrophies": {"silver": 4}})"));
    m_peer->SetLeagueReply(Json::Value(60));
    ASSERT_TRUE(ServerTimeKnown());

    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetLeagueData(user.Get(), id); }), "data ok");
    StrongPtr<League> league = m_journal->m_league;
    ASSERT_TRUE(league);
    EXPECT_STREQ(league->GetId(), "owls");
    EXPECT_STREQ(league->GetName(), "Night Owls");
    EXPECT_EQ(Rows(*league), "Bea:1/3=80 Me:2/1=50 Cal:3/2=20 ");
    int32_t total = -1;
    EXPECT_TRUE(league->GetTotalScore(&total));
    // 80 + 50 + 20 is 150, so the total covers today alone; yesterday's scores would add up to
    // 130.
    EXPECT_EQ(total, 150);
    // The index equal to the size is one past the last row and gives null.
    EXPECT_EQ(StrongPtr<LeagueEntry>::Adopt(league->GetLeagueEntry(league->GetSize())).Get(), nullptr);
    StrongPtr<LeagueEntry> first = StrongPtr<LeagueEntry>::Adopt(league->GetLeagueEntry(0));
    EXPECT_STREQ(first->GetLeagueName(), "Night Owls");
    EXPECT_STREQ(first->GetCountryId(), "NZ");
    EXPECT_STREQ(first->GetPlayerMetaData(), "u");
    ASSERT_EQ(first->GetTagCount(), 2u) << "only texts are tags";
    // The number 7 between the two texts is dropped and leaves no gap, so "owl" moves up to index
    // 1 and index 2 is past the end.
    EXPECT_STREQ(first->GetTag(1), "owl");
    EXPECT_EQ(first->GetTag(2), nullptr);
    // The first argument picks the user's trophies with 0 and the league's with 1. The second
    // picks gold, silver or bronze with 0, 1 or 2. A missing kind counts as 0, and so does either
    // argument when it is out of range.
    EXPECT_EQ(first->GetTrophyCount(0, 0), 2u);
    EXPECT_EQ(first->GetTrophyCount(0, 1), 0u);
    EXPECT_EQ(first->GetTrophyCount(0, 2), 1u);
    EXPECT_EQ(first->GetTrophyCount(1, 1), 4u);
    EXPECT_EQ(first->GetTrophyCount(2, 0), 0u);
    EXPECT_EQ(first->GetTrophyCount(0, 3), 0u);
    // A member's player is the pooled record of that player.
    StrongPtr<Aerie::PlayerPool> pool =
        StrongPtr<Aerie::PlayerPool>::Adopt(m_client->GetPlayerPoolSystem()->GetPlayerPool(user.Get()));
    StrongPtr<Aerie::Player> pooled = StrongPtr<Aerie::Player>::Adopt(pool->GetPlayer("aerieId", bea.c_str()));
    // This compares addresses, not contents: the row must point to the very object in the pool, so
    // a change to the pooled player shows in the league as well.
    EXPECT_EQ(pooled.Get(), first->PlayerLink());

    // Inside the ttl the filed league answers at once, under the new call's own id.
    const size_t sent = Sent("getLeagueData");
    EXPECT_EQ(AskAtOnce([&](uint32_t* id) { Leagues().GetLeagueData(user.Get(), id); }), "data ok");
    // The same object is handed out again, which matters below, where a score posted by the user
    // changes the league this test already holds.
    EXPECT_EQ(m_journal->m_league.Get(), league.Get());
    EXPECT_EQ(Sent("getLeagueData"), sent);

    // The user's own row moves at once on a score that is not lower; the score is sent regardless.
    const auto post = [&](int32_t score, const char* meta) {
        return Ask([&](uint32_t* id) { Leagues().UpdateLeagueScore(user.Get(), id, score, meta); });
    };
    EXPECT_EQ(post(40, "lower"), "score ok");
    // 40 is below the 50 already held, so the local row stays although the service accepted the
    // call.
    EXPECT_EQ(Rows(*league), "Bea:1/3=80 Me:2/1=50 Cal:3/2=20 ");
    EXPECT_EQ(post(100, nullptr), "score ok");
    EXPECT_EQ(Rows(*league), "Bea:1/3=80 Me:2/1=50 Cal:3/2=20 ") << "no metadata, no local change";
    EXPECT_EQ(post(95, "best"), "score ok");
    // 95 with metadata beats Bea's 80, so today's ranks and the order of the rows change.
    // Yesterday's ranks remain 1, 3 and 2.
    EXPECT_EQ(Rows(*league), "Me:1/1=95 Bea:2/3=80 Cal:3/2=20 ");
    StrongPtr<LeagueEntry> mine = StrongPtr<LeagueEntry>::Adopt(league->GetLeagueEntry(0));
    EXPECT_STREQ(mine->GetScoreMetaData(0), "best");
    // All three scores went to the service, including the two that changed nothing locally.
    EXPECT_EQ(Sent("updateLeagueScore"), 3u);
    const Json::Value params = LastParams("updateLeagueScore");
    ASSERT_EQ(params.size(), 5u);
    EXPECT_EQ(params[1].asString(), "account-device");
    EXPECT_EQ(params[2].asString(), "account-build");
    // The parameters are those of the last call, so this is 95 and not the higher 100 sent before
    // it.
    EXPECT_EQ(params[3].asInt(), 95);
    EXPECT_EQ(params[4].asString(), "best");
}

TEST_F(LeagueWire, WindowsOpenOnEveryReadAndJoiningOrLeavingClosesThem)
{
    StrongPtr<User> user = Guest();
    ASSERT_TRUE(ServerTimeKnown());

    // A second read while the first is under way and no league is known yet.
    m_journal->m_heard.clear();
    uint32_t first = 0;
    // Called directly and not through Ask, so the first request is still under way when the second
    // read is made, and its id is kept for later.
    Leagues().GetLeagueData(user.Get(), &first);
    EXPECT_EQ(AskAtOnce([&](uint32_t* id) { Leagues().GetLeagueData(user.Get(), id); }),
              "data 1 User is timed out but we haven't recorded their league ID");
    // The immediate refusal of the second read is cleared, so the wait below ends on the answer to
    // the first.
    m_journal->m_heard.clear();
    EXPECT_TRUE(PumpUntil([&] { return !m_journal->m_heard.empty(); }));
    EXPECT_EQ(Answer(first), "data 2 user not in league");
    // The failed read holds the window too (no "ttl": 30 seconds).
    EXPECT_EQ(AskAtOnce([&](uint32_t* id) { Leagues().GetLeagueData(user.Get(), id); }),
              "data 1 User is timed out but we haven't recorded their league ID");
    // Three reads were made and one request was sent: the two others were refused on the client,
    // before and after the failure arrived.
    EXPECT_EQ(Sent("getLeagueData"), 1u);
    // "nothing" shows that the activity call went to the network. Its answer is awaited before the
    // next call, so it cannot be mistaken for a later one. This read is also the first of the two
    // activity requests counted after the join.
    EXPECT_EQ(AskAtOnce([&](uint32_t* id) { Leagues().GetRecentActivity(user.Get(), id); }), "nothing");
    EXPECT_TRUE(PumpUntil([&] { return !m_journal->m_heard.empty(); }));
    EXPECT_EQ(AskAtOnce([&](uint32_t* id) { Leagues().GetCurrentTopLeagues(user.Get(), id); }), "nothing");
    EXPECT_TRUE(PumpUntil([&] { return !m_journal->m_heard.empty(); }));

    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().JoinLeague(user.Get(), id, "Night Owls"); }), "join ok");
    // The peer gave the new league the id "league-1" and reported one member, the user who just
    // joined.
    EXPECT_EQ(m_journal->m_joined, "league-1/1");
    EXPECT_EQ(LastParams("joinLeague")[3].asString(), "Night Owls");
    // Every window of the user is gone: each read goes to the service again.
    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetLeagueData(user.Get(), id); }), "data ok");
    EXPECT_STREQ(m_journal->m_league->GetId(), "league-1");
    // The count was 1 before the join, so the join made this read go out again although the window
    // from the failed one had not run out.
    EXPECT_EQ(Sent("getLeagueData"), 2u);
    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetRecentActivity(user.Get(), id); }), "activity ok");
    EXPECT_EQ(Sent("getRecentActivity"), 2u);
    // The read after the join has opened a new window, and now that the league is known it is
    // answered at once.
    EXPECT_EQ(AskAtOnce([&](uint32_t* id) { Leagues().GetLeagueData(user.Get(), id); }), "data ok");

    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().LeaveLeague(user.Get(), id); }), "leave ok");
    // Leaving also forgets the kept league: the service is asked again and says that the user has
    // none, where the client would otherwise still have answered with "league-1".
    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetLeagueData(user.Get(), id); }), "data 2 user not in league");

    // A ttl of 0 lets the next read through once the server's second has passed.
    m_peer->SetLeagueReply(Json::Value(0));
    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetGrandTopLeagues(user.Get(), id); }), "grand ok");
    uint32_t then = 0;
    m_client->GetServerTimeSystem()->GetServerTime(then);
    // The server's time is counted in whole seconds, so the comparison is strict: the test goes on
    // only when the value has really increased.
    ASSERT_TRUE(PumpUntil([&] {
        uint32_t now = 0;
        return m_client->GetServerTimeSystem()->GetServerTime(now) && now > then;
    }));
    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetGrandTopLeagues(user.Get(), id); }), "grand ok");
    // Both reads reached the service, so neither was answered from the kept list.
    EXPECT_EQ(Sent("getGrandTopLeagues"), 2u);
}

TEST_F(LeagueWire, TheServicesRefusalsBecomeCodesByTheirExactText)
{
    StrongPtr<User> user = Guest();
    const std::string bea = Named("Bea");
    m_peer->PutInLeague(bea, "full", "Full House");
    // With this setting "Full House" counts as full although Bea is its only member.
    m_peer->SetLeagueReply(Json::Value(), 1);
    ASSERT_TRUE(ServerTimeKnown());
    // Shortens the checks below to the name and the expected answer; each call is a full round
    // trip to the service.
    const auto join = [&](const std::string& name) {
        return Ask([&](uint32_t* id) { Leagues().JoinLeague(user.Get(), id, name.c_str()); });
    };
    EXPECT_EQ(join("oh darn"), "join 4 league name contains inappropriate word");
    EXPECT_EQ(join("ab"), "join 6 leagueId too short");
    // 25 characters are too many and 2 are too few. The client turns each refusal into its own
    // code, 7 and 6.
    EXPECT_EQ(join(std::string(25, 'x')), "join 7 leagueId too long");
    EXPECT_EQ(join("Full House"), "join 5 new league is full");
    // A refused join gives the listener a null league id and a count of 0.
    EXPECT_EQ(m_journal->m_joined, "null/0");

    const auto scripted = [&](const char* method, const char* word) {
        Json::Value envelope(Json::objectValue);
        envelope["result"] = Json::Value();
        // The number 409 never shows up in the answers below. The code the listener gets is chosen
        // from the text, so the text has to match exactly.
        envelope["error"].append(409);
        envelope["error"].append(word);
        m_peer->ScriptReply("leagues", method, envelope, 1);
    };
    scripted("joinLeague", "new league is full.");
    // One added full stop is enough to miss the match: the same words gave code 5 above and now
    // give the general code 2, with the text passed on as it came.
    EXPECT_EQ(join("Full House"), "join 2 new league is full.");
    // Each row scripts a refusal and names the answer expected. A text is recognised only for some
    // operations: "league deleted" is 8 for the user's info but 2 for recent activity, and "new
    // league is full" is 5 when joining but 2 when leaving.
    const struct
    {
        const char* m_method;
        const char* m_word;
        std::function<void(uint32_t*)> m_call;
        std::string m_heard;
    } rows[] = {
        {"getUserInfo", "league deleted", [&](uint32_t* id) { Leagues().GetUserInfo(user.Get(), id); },
         "info 8 league deleted"},
        {"getUserInfo", "failed to load league user", [&](uint32_t* id) { Leagues().GetUserInfo(user.Get(), id); },
         "info 9 failed to load league user"},
        {"getUserInfo", "league deleted.", [&](uint32_t* id) { Leagues().GetUserInfo(user.Get(), id); },
         "info 2 league deleted."},
        {"getRecentActivity", "league deleted", [&](uint32_t* id) { Leagues().GetRecentActivity(user.Get(), id); },
         "activity 2 league deleted"},
        {"leaveLeague", "new league is full", [&](uint32_t* id) { Leagues().LeaveLeague(user.Get(), id); },
         "leave 2 new league is full"},
        {"updateUser", "busy", [&](uint32_t* id) { Leagues().UpdateUser(user.Get(), id, "m"); }, "user 2 busy"},
    };
    for (const auto& row : rows)
    {
        // The reply is scripted just before its call, so rows that use the same method do not take
        // each other's answer.
        scripted(row.m_method, row.m_word);
        EXPECT_EQ(Ask(row.m_call), row.m_heard) << row.m_method;
    }

    // Replies of the wrong shape.
    const auto answer = [&](const char* method, const char* result) {
        Json::Value envelope(Json::objectValue);
        envelope["result"] = Parse(result);
        // The error is null, so the client treats the reply as a success and must find the fault
        // in the result itself.
        envelope["error"] = Json::Value();
        m_peer->ScriptReply("leagues", method, envelope, 1);
    };
    // The league id must be present and must be a text: it is missing for the join, a number for
    // the recommendation and null for the league data. An empty user object and one without the
    // expected member are told apart by their messages.
    const struct
    {
        const char* m_method;
        const char* m_result;
        std::function<void(uint32_t*)> m_call;
        std::string m_heard;
    } shapes[] = {
        {"joinLeague", R"({"count": 3})", [&](uint32_t* id) { Leagues().JoinLeague(user.Get(), id, "Owls"); },
         "join 3 invalid league id in server response"},
        {"getRecommendedLeagueExtended", R"({"leagueId": 5})",
         [&](uint32_t* id) { Leagues().GetRecommendedLeagueExtended(user.Get(), id); },
         "recommended 2 Response did not contain a league ID"},
        {"getUserInfo", "{}", [&](uint32_t* id) { Leagues().GetUserInfo(user.Get(), id); },
         "info 2 no user data in response"},
        {"getUserInfo", R"({"x": 1})", [&](uint32_t* id) { Leagues().GetUserInfo(user.Get(), id); },
         "info 2 user data object is not in response"},
        {"getLeagueData", R"({"leagueId": null, "ttl": 0})",
         [&](uint32_t* id) { Leagues().GetLeagueData(user.Get(), id); }, "data 3 invalid league id in server response"},
    };
    for (const auto& row : shapes)
    {
        answer(row.m_method, row.m_result);
        EXPECT_EQ(Ask(row.m_call), row.m_heard) << row.m_method << " " << row.m_result;
    }

    // Without a token nothing goes out, and the answer comes before the call returns.
    StrongPtr<User> stranger = m_client->CreateUser(nullptr);
    // The size of the log is taken before the two calls, and an equal size afterwards shows that
    // neither reached the service.
    const size_t before = m_peer->Log().size();
    EXPECT_EQ(AskAtOnce([&](uint32_t* id) { Leagues().GetUserInfo(stranger.Get(), id); }), "info 2 error");
    // A null user is answered with code 0, while a user without a token gets code 2, so callers
    // can tell the two apart.
    EXPECT_EQ(AskAtOnce([&](uint32_t* id) { Leagues().GetLeagueData(nullptr, id); }), "data 0 user is null");
    EXPECT_EQ(m_peer->Log().size(), before);
}

TEST_F(LeagueWire, FeedTopListsAndTheUsersOwnRow)
{
    StrongPtr<User> user = Guest();
    m_peer->SetProfile(AccountOf(*user), Parse(R"({"displayName": "Me"})"));
    const std::string bea = Named("Bea");
    const std::string cal = Named("Cal");
    m_peer->PutInLeague(AccountOf(*user), "owls", "Night Owls");
    m_peer->PutInLeague(bea, "owls", "Night Owls");
    // Cal is in another league, so Cal's scores must be absent from the user's feed yet present in
    // the top lists.
    m_peer->PutInLeague(cal, "larks", "Larks");
    const int64_t yesterday = Now() - 86400;
    // The scores are added out of time order, with Bea's older one after the newer, so the feed's
    // order has to come from the times and not from the order of adding.
    m_peer->AddLeagueScore(bea, 70, Now() - 30, "b2");
    m_peer->AddLeagueScore(AccountOf(*user), 10, Now() - 50, "m1");
    m_peer->AddLeagueScore(bea, 5, yesterday, "b1");
    m_peer->AddLeagueScore(cal, 40, Now());
    m_peer->AddLeagueScore(cal, 500, yesterday);
    m_peer->SetLeagueReply(Json::Value(120));
    ASSERT_TRUE(ServerTimeKnown());

    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetRecentActivity(user.Get(), id); }), "activity ok");
    // The test takes its own handle, because the next activity answer replaces the one in the
    // journal.
    StrongPtr<LeagueFeed> feed = m_journal->m_feed;
    ASSERT_TRUE(feed);
    std::string events;
    for (uint32_t i = 0; i < feed->GetLeagueFeedEntryCount(); ++i)
    {
        StrongPtr<Aerie::LeagueFeedEntry> event = StrongPtr<Aerie::LeagueFeedEntry>::Adopt(feed->GetLeagueFeedEntry(i));
        StrongPtr<Aerie::Player> player = StrongPtr<Aerie::Player>::Adopt(event->GetPlayer());
        events += std::string(player->GetDisplayName()) + "=" + std::to_string(static_cast<int>(event->GetScore())) +
                  ":" + event->GetScoreMetaData() + "@" + event->GetLeagueName() + " ";
    }
    EXPECT_EQ(events, "Bea=5:b1@Night Owls Me=10:m1@Night Owls Bea=70:b2@Night Owls ") << "oldest first";
    EXPECT_EQ(feed->GetUser(), user.Get());
    // The second read is answered before the call returns, since the ttl of 120 seconds is still
    // running.
    EXPECT_EQ(AskAtOnce([&](uint32_t* id) { Leagues().GetRecentActivity(user.Get(), id); }), "activity ok");

    const auto order = [](LeaguesList& list) {
        std::string text;
        for (uint32_t i = 0; i < list.GetLeagueCount(); ++i)
        {
            StrongPtr<League> league = StrongPtr<League>::Adopt(list.GetLeague(i));
            // The score starts at 0, so a league without a total is written as "=0" and not with a
            // stray value.
            int32_t score = 0;
            league->GetTotalScore(&score);
            text += std::string(league->GetId()) + "=" + std::to_string(score) + " ";
        }
        return text;
    };
    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetCurrentTopLeagues(user.Get(), id); }), "today ok");
    StrongPtr<LeaguesList> today = m_journal->m_list;
    // Today the owls have Bea's 70 and the user's 10, which make 80, against 40 for the larks.
    EXPECT_EQ(order(*today), "owls=80 larks=40 ");
    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetPreviousTopLeagues(user.Get(), id); }), "yesterday ok");
    // Yesterday turns the order round, with 500 for the larks and 5 for the owls. The total of a
    // league therefore depends on the list it came from.
    EXPECT_EQ(order(*m_journal->m_list), "larks=500 owls=5 ");
    // today is still held here, so its address cannot have been reused and the comparison of the
    // pointers means something.
    EXPECT_NE(m_journal->m_list.Get(), today.Get()) << "each kind keeps its own list";
    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetGrandTopLeagues(user.Get(), id); }), "grand ok");
    // The grand list adds both days: 40 + 500 is 540 for the larks and 80 + 5 is 85 for the owls.
    EXPECT_EQ(order(*m_journal->m_list), "larks=540 owls=85 ");
    EXPECT_EQ(AskAtOnce([&](uint32_t* id) { Leagues().GetCurrentTopLeagues(user.Get(), id); }), "today ok");
    // Today's list comes back as the same object although two other kinds were read in between, so
    // they did not push it out.
    EXPECT_EQ(m_journal->m_list.Get(), today.Get());

    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetRecommendedLeagueExtended(user.Get(), id); }), "recommended ok");
    // The service recommends the larks, the league the user is not in.
    EXPECT_STREQ(m_journal->m_league->GetId(), "larks");
    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetRecommendedLeagueExtended(user.Get(), id); }), "recommended ok")
        << "never throttled";
    EXPECT_EQ(Sent("getRecommendedLeagueExtended"), 2u);

    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().UpdateUser(user.Get(), id, "hat=red"); }), "user ok");
    // The metadata is the fourth parameter. The info call that follows reads it back from the
    // service, which shows that it was stored and not just sent.
    EXPECT_EQ(LastParams("updateUser")[3].asString(), "hat=red");
    EXPECT_EQ(Ask([&](uint32_t* id) { Leagues().GetUserInfo(user.Get(), id); }), "info ok");
    StrongPtr<LeagueEntry> mine = m_journal->m_entry;
    ASSERT_TRUE(mine);
    EXPECT_STREQ(mine->GetLeagueName(), "Night Owls");
    EXPECT_STREQ(mine->GetPlayerMetaData(), "hat=red");
    // The score is the user's own 10 and not the league's total of 80.
    EXPECT_EQ(mine->GetScore(0), 10);
    EXPECT_STREQ(mine->GetScoreMetaData(0), "m1");
    EXPECT_EQ(mine->GetScore(1), 0) << "no score yesterday";
    // A day without a score gives 0 but a null text, so code that prints the metadata has to test
    // the pointer first.
    EXPECT_EQ(mine->GetScoreMetaData(1), nullptr);
    StrongPtr<Aerie::Player> me = StrongPtr<Aerie::Player>::Adopt(mine->GetPlayer());
    // The row's player carries the account id and the name set on the peer, so the user can be
    // recognised in it by id.
    EXPECT_STREQ(me->GetId("aerieId"), AccountOf(*user).c_str());
    EXPECT_STREQ(me->GetDisplayName(), "Me");
}

} // namespace
