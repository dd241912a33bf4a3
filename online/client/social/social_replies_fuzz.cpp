// Feeds fuzzed results (the text before the first zero byte as the result, the rest as the error)
// to the reply handlers of a friends' leaderboard, the friend list, the offline score reply, the
// league calls and the cloud-object calls: nothing may crash, boards and leagues stay ranked in
// order, top lists stay sorted and every friend is in the all-friends list and exactly one of the
// other two.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "online/client/client.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/core/log.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/social/friend_leaderboards.h"
#include "online/client/social/friends.h"
#include "online/client/social/leagues.h"
#include "online/client/user/user.h"

namespace
{

// A log hook that drops its text, so the messages that malformed input causes do not flood a
// fuzzing run.
void Quiet(const char*) {}

// Built once and used for every input. The board list is applied in the constructor because the
// fuzz body fetches "ClassicSprint" and uses the result without a null check.
struct Fixture
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;
    Aerie::StrongPtr<Aerie::User> m_user;

    Fixture()
    {
        Aerie::SetLogHook(&Quiet);
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "fuzz");
        m_user = m_client->GetUser("fuzz");
        m_user->SetAuthToken("token", "fuzz-id", true);
        Aerie::JsonValue boards;
        boards.Parse(R"([{"referenceId": "ClassicSprint", "leaderboardName": "Classic Sprint"}])");
        m_client->GetFriendLeaderboardSystem()->ApplyLeaderboards(boards);
        // Initialise runs only when there is no score cache yet, so a cache that the client
        // already set up is kept.
        if (!m_client->GetFriendLeaderboardSystem()->GetScoreCache())
            m_client->GetFriendLeaderboardSystem()->Initialise();
    }
};

} // namespace

// libFuzzer calls this again and again in one process and reports std::abort as a crash, which is
// how a broken ordering rule becomes a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never deleted, so the client and user outlive each input. What one input leaves in them is
    // still there for the next, and a failure can depend on earlier inputs.
    static Fixture* fixture = new Fixture();
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The bytes {} 00 [1] give the result {} and the error [1]. Without a zero byte, split is
    // npos: substr takes the whole input as the result and the error stays null.
    const size_t split = input.find('\0');
    Aerie::JsonValue result;
    Aerie::JsonValue error;
    // A failed parse is replaced by a null value, so the handlers see either a whole document or
    // null, never a half-built one.
    if (!result.Parse(input.substr(0, split).c_str()))
        result.Assign(Aerie::JsonValue());
    if (split != std::string::npos && !error.Parse(input.substr(split + 1).c_str()))
        error.Assign(Aerie::JsonValue());

    Aerie::Client* client = fixture->m_client.Get();
    Aerie::User* user = fixture->m_user.Get();
    Aerie::StrongPtr<Aerie::Leaderboard> leaderboard =
        Aerie::StrongPtr<Aerie::Leaderboard>::Adopt(client->GetFriendLeaderboardSystem()->GetLeaderboard("ClassicSprint"));
    Aerie::StrongPtr<Aerie::UserLeaderboard> board =
        Aerie::StrongPtr<Aerie::UserLeaderboard>::Adopt(leaderboard->GetUserLeaderboard(user, "allTime", false, false));
    Aerie::ServiceCall call("fuzz", "reply");
    board->OnRefreshReply(call, &error, &result);
    // Starting at 1 compares each entry with the one before it and skips boards of zero or one
    // entry without computing count - 1 on an unsigned value. Equal scores pass, but ranks must
    // still rise by one: the entry at index 1 needs rank 2 even when tied.
    for (uint32_t i = 1; i < board->GetEntryCount(); ++i)
    {
        Aerie::StrongPtr<Aerie::LeaderboardEntry> before = Aerie::StrongPtr<Aerie::LeaderboardEntry>::Adopt(board->GetEntry(i - 1));
        Aerie::StrongPtr<Aerie::LeaderboardEntry> after = Aerie::StrongPtr<Aerie::LeaderboardEntry>::Adopt(board->GetEntry(i));
        if (before->GetScore() < after->GetScore() || after->GetRank() != static_cast<int32_t>(i + 1))
            std::abort();
    }
    client->GetFriendLeaderboardSystem()->OnSubmitOfflineScoresReply(call, &error, &result);

    Aerie::StrongPtr<Aerie::Friends> friends =
        Aerie::StrongPtr<Aerie::Friends>::Adopt(client->GetFriendSystem()->GetFriends(user));
    friends->OnRefreshReply(call, &error, &result);
    // Compared by counts: 5 friends with 3 in the product list must leave 2 in the other.
    if (friends->GetFriendCount(Aerie::FriendList_All) !=
        friends->GetFriendCount(Aerie::FriendList_Product) + friends->GetFriendCount(Aerie::FriendList_NonProduct))
        std::abort();

    // Every league call's handler, then the kept objects checked: today's order and ranks, the
    // lists by total score, the feed by time.
    Aerie::LeagueSystem* leagues = client->GetLeagueSystem();
    // The kinds are walked as integers, so they must stay contiguous, and a kind added after
    // UpdateUser is not covered until this bound moves.
    for (int32_t kind = Aerie::LeagueCall_LeagueData; kind <= Aerie::LeagueCall_UpdateUser; ++kind)
        leagues->OnReply(static_cast<Aerie::LeagueCall>(kind), user, call, &error, &result);
    // A separate league parses the raw result directly, so the order check does not depend on what
    // the league system kept from the replies above.
    Aerie::StrongPtr<Aerie::League> held(new Aerie::League(client, user));
    Aerie::League& league = *held;
    league.Parse(result);
    for (uint32_t i = 1; i < league.GetSize(); ++i)
    {
        Aerie::StrongPtr<Aerie::LeagueEntry> before = Aerie::StrongPtr<Aerie::LeagueEntry>::Adopt(league.GetLeagueEntry(i - 1));
        Aerie::StrongPtr<Aerie::LeagueEntry> after = Aerie::StrongPtr<Aerie::LeagueEntry>::Adopt(league.GetLeagueEntry(i));
        if (before->GetScore(0) < after->GetScore(0) || after->GetRank(0) != static_cast<int32_t>(i + 1))
            std::abort();
    }
    Aerie::StrongPtr<Aerie::LeaguesList> heldList(new Aerie::LeaguesList(client, user));
    Aerie::LeaguesList& list = *heldList;
    list.Parse(&result);
    for (uint32_t i = 1; i < list.GetLeagueCount(); ++i)
    {
        // Both start at 0, so a GetTotalScore that leaves its output alone is compared as 0 and
        // not as uninitialised memory.
        int32_t higher = 0;
        int32_t lower = 0;
        // The temporary pointer lives until the end of the statement, which keeps the league held
        // during the call.
        Aerie::StrongPtr<Aerie::League>::Adopt(list.GetLeague(i - 1))->GetTotalScore(&higher);
        Aerie::StrongPtr<Aerie::League>::Adopt(list.GetLeague(i))->GetTotalScore(&lower);
        if (higher < lower)
            std::abort();
    }
    Aerie::StrongPtr<Aerie::LeagueFeed> heldFeed(new Aerie::LeagueFeed(client, user));
    Aerie::LeagueFeed& feed = *heldFeed;
    feed.Parse(&result);
    for (uint32_t i = 1; i < feed.GetLeagueFeedEntryCount(); ++i)
    {
        // Oldest first: times 5, 5, 9 pass, while 9 followed by 5 aborts.
        if (Aerie::StrongPtr<Aerie::LeagueFeedEntry>::Adopt(feed.GetLeagueFeedEntry(i - 1))->GetTimestamp() >
            Aerie::StrongPtr<Aerie::LeagueFeedEntry>::Adopt(feed.GetLeagueFeedEntry(i))->GetTimestamp())
            std::abort();
    }

    Aerie::StrongPtr<Aerie::UserCloudObjects> objects = client->GetCloudObjectSystem()->GetUserObjects(user);
    // The three replies go to the same object in turn, so each handler also meets the state the
    // previous one left. Only a crash counts as a failure here.
    objects->OnObjectsReply(call, &error, &result);
    objects->OnPlayerObjectReply(call, &error, &result);
    objects->OnProductFriendsObjectsReply(call, &error, &result);
    return 0;
}
