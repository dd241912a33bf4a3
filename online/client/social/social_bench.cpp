// A 200-entry friends' leaderboard read into the pool, sorted and ranked; a local score's re-rank
// of it; a 500-friend reply read (the in-memory platform: the cache files cost no disk); a league
// reply of 50 rows; and the per-frame updates of the boards and the leagues with nothing to do,
// which must not allocate.

#include <string>

#include <benchmark/benchmark.h>

#include "online/client/client.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/core/testing/allocation_counter.h"
#include "online/client/scripted_client.h"
#include "online/client/social/friend_leaderboards.h"
#include "online/client/social/friends.h"
#include "online/client/social/leagues.h"
#include "online/client/user/user.h"

namespace
{

// Writes a JSON array of count rows with ids from p0 upwards. Display names repeat every 37 rows,
// so rows 0 and 37 are both player 0 and names alone do not tell rows apart.
std::string Players(int count, bool scores)
{
    std::string text = "[";
    for (int i = 0; i < count; ++i)
    {
        text += (i ? "," : "") + std::string(R"({"aerieId":"p)") + std::to_string(i) + R"(","displayName":"player )" +
                std::to_string(i % 37) + R"(","pF":)" + std::to_string(i % 2) +
                R"(,"linkedProviders":{"sky":"s)" + std::to_string(i) + R"("})";
        // The multiplier scatters the scores so that rows do not arrive sorted: rows 1, 2 and 3
        // get 2919, 838 and 3757. It shares no factor with 5000, so 200 rows have 200 different
        // scores.
        if (scores)
            text += R"(,"score":)" + std::to_string((i * 7919) % 5000) + R"(,"metaData":{"distance":)" +
                    std::to_string(i) + "}";
        text += "}";
    }
    return text + "]";
}

// The members are initialized in declaration order, and each needs the one before: the client
// takes the platform, and the user comes from the client.
struct Setup
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform = new Aerie::Testing::ScriptedPlatform();
    Aerie::StrongPtr<Aerie::Client> m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "bench");
    Aerie::StrongPtr<Aerie::User> m_user = m_client->GetUser("bench");
    Setup()
    {
        // The id p3 is also the fourth row written by Players, so the data read by the benchmarks
        // includes that id.
        m_user->SetAuthToken("token", "p3", true);
        Aerie::JsonValue boards;
        // Board asks for this same reference id, so the leaderboard has to be applied here first.
        boards.Parse(R"([{"referenceId": "ClassicSprint"}])");
        m_client->GetFriendLeaderboardSystem()->ApplyLeaderboards(boards);
    }
    Aerie::StrongPtr<Aerie::UserLeaderboard> Board()
    {
        Aerie::StrongPtr<Aerie::Leaderboard> leaderboard = Aerie::StrongPtr<Aerie::Leaderboard>::Adopt(
            m_client->GetFriendLeaderboardSystem()->GetLeaderboard("ClassicSprint"));
        return Aerie::StrongPtr<Aerie::UserLeaderboard>::Adopt(
            leaderboard->GetUserLeaderboard(m_user.Get(), "allTime", false, false));
    }
};

// The text is parsed before the loop, so only ReadEntries is timed. One board serves all
// iterations, so after the first it is read into a board that already has entries.
void BoardReplyOf200Entries(benchmark::State& state)
{
    Setup setup;
    Aerie::StrongPtr<Aerie::UserLeaderboard> board = setup.Board();
    Aerie::JsonValue data;
    data.Parse(Players(200, true).c_str());
    for (auto _ : state)
        board->ReadEntries(data);
    // Uses the result, so the compiler cannot discard the work as having no effect.
    benchmark::DoNotOptimize(board->GetEntryCount());
}
BENCHMARK(BoardReplyOf200Entries)->Unit(benchmark::kMicrosecond);

void LocalScoreReRank(benchmark::State& state)
{
    Setup setup;
    Aerie::StrongPtr<Aerie::UserLeaderboard> board = setup.Board();
    Aerie::JsonValue data;
    data.Parse(Players(200, true).c_str());
    board->ReadEntries(data);
    Aerie::JsonValue meta;
    // Raised before each call, so no two iterations apply the same score; the first applies 1.
    int32_t score = 0;
    for (auto _ : state)
        board->ApplyLocalScore(++score, meta);
}
BENCHMARK(LocalScoreReRank)->Unit(benchmark::kMicrosecond);

void FriendsReplyOf500(benchmark::State& state)
{
    Setup setup;
    Aerie::StrongPtr<Aerie::Friends> friends =
        Aerie::StrongPtr<Aerie::Friends>::Adopt(setup.m_client->GetFriendSystem()->GetFriends(setup.m_user.Get()));
    Aerie::JsonValue result;
    // Wraps the rows in an object whose dataState says CHANGED. The friends carry no scores here.
    result.Parse(("{\"data\":" + Players(500, false) + R"(,"metaData":{"masterHash":"h","dataState":"CHANGED"}})").c_str());
    Aerie::JsonValue error;
    // The call is never dispatched; it only fills the reply handler's first parameter, so no
    // request is part of the timing.
    Aerie::ServiceCall call("friends", "getAllFriends");
    for (auto _ : state)
        friends->OnRefreshReply(call, &error, &result);
    benchmark::DoNotOptimize(friends->GetFriendCount(Aerie::FriendList_All));
}
BENCHMARK(FriendsReplyOf500)->Unit(benchmark::kMicrosecond);

void LeagueReplyOf50Entries(benchmark::State& state)
{
    Setup setup;
    std::string text = R"({"leagueId":"owls","displayName":"Night Owls","score":1234,"results":{)";
    for (int i = 0; i < 50; ++i)
    {
        const std::string n = std::to_string(i);
        // Rows are members keyed by player id, not array elements. The two multipliers give today
        // and yesterday different orders: row 1 gets 419 and 229. Tags and nested trophies give
        // each row more to read than plain fields.
        text += (i ? "," : "") + std::string("\"p") + n + R"(":{"displayName":"player )" + n +
                R"(","userMetaData":"hat","countryId":"NZ","todayScore":)" + std::to_string((i * 7919) % 500) +
                R"(,"yesterdayScore":)" + std::to_string((i * 104729) % 500) +
                R"(,"todayScoreMetaData":"m","todayScoreTs":1700000000,"tags":["a","b"],)" +
                R"("userTrophies":{"gold":1,"silver":2,"bronze":3},"leagueTrophies":{"gold":4}})";
    }
    // Closes the results object and then the league object.
    text += "}}";
    Aerie::JsonValue result;
    result.Parse(text.c_str());
    // One league is parsed over and over, so the time of constructing it is left out.
    Aerie::StrongPtr<Aerie::League> league(new Aerie::League(setup.m_client.Get(), setup.m_user.Get()));
    for (auto _ : state)
        league->Parse(result);
    benchmark::DoNotOptimize(league->GetSize());
}
BENCHMARK(LeagueReplyOf50Entries)->Unit(benchmark::kMicrosecond);

// The first update sends the offline scores; every later one has nothing to do.
void UpdateWithNothingToDo(benchmark::State& state)
{
    Setup setup;
    Aerie::FriendLeaderboardSystem* boards = setup.m_client->GetFriendLeaderboardSystem();
    Aerie::LeagueSystem* leagues = setup.m_client->GetLeagueSystem();
    // These calls take the first-time work out of the measurement, so the count below starts after
    // it.
    boards->Update();
    leagues->Update();
    const long long before = Aerie::Testing::AllocationCount();
    for (auto _ : state)
    {
        boards->Update();
        leagues->Update();
    }
    // This is the total over the whole loop, not an average, so a single allocation in one
    // iteration would still show. The right side of the assignment is evaluated first, so creating
    // the counter entry is not counted.
    state.counters["allocations"] = static_cast<double>(Aerie::Testing::AllocationCount() - before);
}
// Sets no unit, so it is reported in nanoseconds, the library's default, unlike the other
// benchmarks here.
BENCHMARK(UpdateWithNothingToDo);

} // namespace
