// Friends' leaderboards over the Linux platform against the loopback service: ranking, the board's
// throttle, local scores, and the offline score cache across a restart.

#include "online/client/net/server_time.h"
#include "online/client/social/friend_leaderboards.h"
#include "online/client/social/player.h"
#include "tests/online/social_wire_fixture.h"

#include <ctime>

namespace
{

using namespace social_wire;
using Aerie::FriendLeaderboardSystem;
using Aerie::Leaderboard;
using Aerie::UserLeaderboard;

// Keeps every message but only the latest ttl and expiry, so those two must be checked before the
// next refresh overwrites them.
class BoardJournal : public Aerie::IUserLeaderboardListener
{
public:
    void OnLeaderboardUpdated(const char* message, UserLeaderboard*, int32_t ttl, int32_t expiry) override
    {
        m_heard.push_back(Said(message));
        m_ttl = ttl;
        m_expiry = expiry;
    }
    std::vector<std::string> m_heard;
    int32_t m_ttl = 0;
    int32_t m_expiry = 0;
};

// Hears the outcome of score submissions for the whole leaderboard system, not for one board. A
// score that was taken is heard as "null".
class SubmitJournal : public Aerie::ILeaderboardProviderListener
{
public:
    void OnScoreSubmitted(const char* error) override { m_heard.push_back(Said(error)); }
    std::vector<std::string> m_heard;
};

// Supplies a registered active user, two friends with equal scores, and helpers that refresh a
// board and write its ranking as text.
class LeaderboardWire : public SocialWire
{
protected:
    StrongPtr<User> Member(const char* name)
    {
        StrongPtr<User> user = Guest();
        StrongPtr<AccountJournal> journal(new AccountJournal());
        user->AddListener(journal.Get());
        // The address is a temporary string that lives until the end of this statement, long
        // enough for the call itself.
        user->Register((std::string(name) + "@example.org").c_str(), "pw", name, false, false);
        EXPECT_TRUE(PumpUntil([&] { return !journal->m_heard.empty(); }));
        user->RemoveListener(journal.Get());
        // Saving at once puts the registration in the profile file, so a test that restarts the
        // client finds a member again and not a guest.
        user->GetProfileFile()->Save();
        m_client->SetActiveUser(user.Get());
        return user;
    }
    // Friends "b" and "a" with 10 each.
    void Friends(User& user)
    {
        // "b" is created and scored before "a", with the same score and the same time. The tests
        // expect "a" to rank ahead, so the order in which the friends were added does not decide a
        // tie.
        m_b = m_peer->CreateAccount();
        m_a = m_peer->CreateAccount();
        m_peer->SetProfile(m_b, Parse(R"({"displayName": "b"})"));
        m_peer->SetProfile(m_a, Parse(R"({"displayName": "a"})"));
        m_peer->MakeFriends(user.GetAerieId(), m_b);
        m_peer->MakeFriends(user.GetAerieId(), m_a);
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        m_peer->AddScore(m_b, "ClassicSprint", 10, now);
        m_peer->AddScore(m_a, "ClassicSprint", 10, now);
    }
    StrongPtr<UserLeaderboard> Board(User& user, const char* span)
    {
        FriendLeaderboardSystem* system = m_client->GetFriendLeaderboardSystem();
        StrongPtr<Leaderboard> leaderboard = StrongPtr<Leaderboard>::Adopt(system->GetLeaderboard("ClassicSprint"));
        EXPECT_TRUE(leaderboard);
        // EXPECT followed by an early return stands in for ASSERT, which cannot be used in a
        // function that returns a value. The tests check the empty pointer themselves.
        if (!leaderboard)
            return StrongPtr<UserLeaderboard>();
        return StrongPtr<UserLeaderboard>::Adopt(leaderboard->GetUserLeaderboard(&user, span, false, true));
    }
    std::string Refresh(UserLeaderboard& board, BoardJournal& journal)
    {
        // Old messages are dropped first so the wait ends on this refresh. The journal must
        // already be listening to the board, or the wait runs out and the result is "nothing".
        journal.m_heard.clear();
        board.Refresh();
        EXPECT_TRUE(PumpUntil([&] { return !journal.m_heard.empty(); }));
        return journal.m_heard.empty() ? "nothing" : journal.m_heard.back();
    }
    // Writes the entries in board order as "rank:name=score " with a space after each one, the
    // last included, so expected strings end in a space.
    std::string Ranking(UserLeaderboard& board)
    {
        std::string text;
        for (uint32_t i = 0; i < board.GetEntryCount(); ++i)
        {
            StrongPtr<Aerie::LeaderboardEntry> entry = StrongPtr<Aerie::LeaderboardEntry>::Adopt(board.GetEntry(i));
            StrongPtr<Aerie::Player> player = StrongPtr<Aerie::Player>::Adopt(entry->GetPlayer());
            text += std::to_string(entry->GetRank()) + ":" + player->GetDisplayName() + "=" +
                    std::to_string(entry->GetScore()) + " ";
        }
        return text;
    }
    // Counts the calls of one leaderboards method in the peer's log. The conditional applies to
    // the whole && expression, so service and method must both match.
    size_t Sent(const char* method) const
    {
        size_t count = 0;
        for (const Json::Value& entry : m_peer->Log())
            count += entry["service"].asString() == "leaderboards" && entry["method"].asString() == method ? 1 : 0;
        return count;
    }
    // GetServerTime returns false until the client has learned the time. Tests whose result
    // depends on a ttl or a period wait here first.
    bool ServerTimeKnown()
    {
        return PumpUntil([&] {
            uint32_t now = 0;
            return m_client->GetServerTimeSystem()->GetServerTime(now);
        });
    }

    std::string m_a;
    std::string m_b;
};

TEST_F(LeaderboardWire, RanksThrottlesAndRaisesTheUsersEntry)
{
    StrongPtr<User> user = Member("Zed");
    Friends(*user);
    m_peer->AddScore(user->GetAerieId(), "ClassicSprint", 20, static_cast<int64_t>(std::time(nullptr)));
    // A ttl of 300 with an expiry of 100 makes the board expire 300 seconds from now, not 100.
    m_peer->SetLeaderboardReply(Json::Value(300), Json::Value(100), Json::Value());
    ASSERT_TRUE(ServerTimeKnown());
    StrongPtr<UserLeaderboard> board = Board(*user, "allTime");
    ASSERT_TRUE(board);
    StrongPtr<BoardJournal> journal(new BoardJournal());
    board->AddListener(journal.Get());

    EXPECT_EQ(Refresh(*board, *journal), "null");
    // Zed's 20 leads, and the two tens get the separate ranks 2 and 3 rather than sharing one.
    EXPECT_EQ(Ranking(*board), "1:Zed=20 2:a=10 3:b=10 ");
    // An expiry shorter than the ttl is raised to it.
    uint32_t now = 0;
    m_client->GetServerTimeSystem()->GetServerTime(now);
    // The server's clock can move on between the refresh and this reading, so a difference of two
    // seconds is accepted.
    EXPECT_NEAR(static_cast<double>(board->GetExpiryUtc()), static_cast<double>(now + 300), 2.0);
    EXPECT_EQ(journal->m_ttl, 300);

    const size_t sent = Sent("getFriendLeaderboard");
    EXPECT_EQ(Refresh(*board, *journal), "cache returned");
    // A cached answer reports the time that is left and not the original 300, so the value is only
    // required to be near it.
    EXPECT_GT(journal->m_ttl, 290);
    EXPECT_EQ(Sent("getFriendLeaderboard"), sent);
    // A token the user lost since the board was fetched makes it stale at once.
    user->MarkTokenExpired("sky");
    EXPECT_EQ(Refresh(*board, *journal), "null");
    // Exactly one more request went out, although the ttl of the board had not run out.
    EXPECT_EQ(Sent("getFriendLeaderboard"), sent + 1);

    // Last week's board is closed to new scores.
    m_peer->AddScore(user->GetAerieId(), "ClassicSprint", 30, static_cast<int64_t>(std::time(nullptr)) - 7 * 86400);
    StrongPtr<UserLeaderboard> lastWeek = Board(*user, "weekly_lastweek");
    StrongPtr<BoardJournal> lastWeekJournal(new BoardJournal());
    // This board has its own journal, so its answers do not mix with those of the all-time board.
    lastWeek->AddListener(lastWeekJournal.Get());
    EXPECT_EQ(Refresh(*lastWeek, *lastWeekJournal), "null");
    // The friends' scores are dated now, so Zed's 30 from seven days ago stands alone here.
    EXPECT_EQ(Ranking(*lastWeek), "1:Zed=30 ");
    lastWeek->RemoveListener(lastWeekJournal.Get());
    struct Row
    {
        int32_t score;
        const char* ranking;
    };
    // The board holds 20 for Zed. Submitting 15 changes nothing, and submitting 90 raises the
    // entry while the friends keep their ranks.
    const Row rows[] = {{15, "1:Zed=20 2:a=10 3:b=10 "}, {90, "1:Zed=90 2:a=10 3:b=10 "}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.score);
        journal->m_heard.clear();
        m_client->GetFriendLeaderboardSystem()->SubmitScore(user.Get(), "ClassicSprint", row.score, nullptr);
        // There is no pumping between the submission and this check, so the board's listener must
        // be told before SubmitScore returns.
        EXPECT_EQ(journal->m_heard, (std::vector<std::string>{"null"})) << "told even when the score stays";
        EXPECT_EQ(Ranking(*board), row.ranking);
    }
    // 90 would beat the 30 here, so the unchanged row shows that the submission reached the
    // all-time board and not this one.
    EXPECT_EQ(Ranking(*lastWeek), "1:Zed=30 ");
    board->RemoveListener(journal.Get());
}

TEST_F(LeaderboardWire, AGuestIsRefusedAndSendsNothing)
{
    StrongPtr<User> guest = Guest();
    ASSERT_TRUE(ServerTimeKnown());
    StrongPtr<SubmitJournal> submits(new SubmitJournal());
    m_client->GetFriendLeaderboardSystem()->AddListener(submits.Get());
    m_client->GetFriendLeaderboardSystem()->SubmitScore(guest.Get(), "ClassicSprint", 5, nullptr);
    StrongPtr<UserLeaderboard> board = Board(*guest, "daily");
    StrongPtr<BoardJournal> journal(new BoardJournal());
    board->AddListener(journal.Get());
    board->Refresh();
    // Both refusals are checked without a wait, because they are given inside the calls. The
    // submission and the board word them differently.
    EXPECT_EQ(submits->m_heard, (std::vector<std::string>{"user is a guest"}));
    EXPECT_EQ(journal->m_heard, (std::vector<std::string>{"guest user"}));
    // The sum is zero only if neither method was called.
    EXPECT_EQ(Sent("submitScoreFriendLeaderboard") + Sent("getFriendLeaderboard"), 0u);
    m_client->GetFriendLeaderboardSystem()->RemoveListener(submits.Get());
    board->RemoveListener(journal.Get());
}

TEST_F(LeaderboardWire, FailedSubmissionsWaitInTheScoreCacheUntilTheServiceSavesThem)
{
    StrongPtr<User> user = Member("Zed");
    // Both ids are copied into strings, since they are needed after the user is released and the
    // client restarted.
    const std::string aerieId = user->GetAerieId();
    const std::string guid = user->GetId();
    // The service drops the score 13 and keeps the others.
    m_peer->SetHandler("leaderboards", "submitScoreFriendLeaderboard", [](const Peers::OnlinePeer::Call& call) {
        Json::Value envelope(Json::objectValue);
        // The score is the fifth parameter of the call. The handler answers 13 with an error and
        // any other score with true.
        if (call.m_envelope["params"][4].asInt() == 13)
        {
            envelope["result"] = Json::Value();
            // The error is an array of a number and a text, and the text, "dropped", is what the
            // listener hears.
            envelope["error"].append(500);
            envelope["error"].append("dropped");
        }
        else
        {
            envelope["result"] = true;
            envelope["error"] = Json::Value();
        }
        return envelope;
    });
    StrongPtr<SubmitJournal> submits(new SubmitJournal());
    FriendLeaderboardSystem* system = m_client->GetFriendLeaderboardSystem();
    system->AddListener(submits.Get());
    // Two in flight at once: the first is kept by the service, the second is dropped.
    system->SubmitScore(user.Get(), "ClassicSprint", 40, nullptr);
    system->SubmitScore(user.Get(), "ClassicSprint", 13, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return submits->m_heard.size() == 2; }));
    system->RemoveListener(submits.Get());
    // The two answers may arrive in either order, so they are sorted before the comparison.
    std::sort(submits->m_heard.begin(), submits->m_heard.end());
    EXPECT_EQ(submits->m_heard, (std::vector<std::string>{"dropped", "null"}));
    // A refused submission no longer counts as pending: it has moved to the score cache.
    EXPECT_EQ(system->GetPendingCount(), 0u);

    const fs::path cacheFile = m_dir / "client" / m_client->GetStoragePath("ScoreCache.json");
    const Json::Value cached = StoredData(cacheFile);
    ASSERT_TRUE(cached.isObject()) << cached;
    ASSERT_TRUE(cached[aerieId]["ClassicSprint"].isObject()) << cached;
    // One failed submission is filed under all three periods. The value is 13 and not the higher
    // 40, because 40 was accepted and had no need to be cached.
    for (const char* period : {"allTime", "weekly", "daily"})
        EXPECT_EQ(cached[aerieId]["ClassicSprint"][period]["score"].asInt(), 13) << period;

    // Another start sends the cache with its first update; the service's "saved" empties it.
    user = nullptr;
    // The user is released before the restart and fetched again by guid, then made active so the
    // new client has someone to send cached scores for.
    RestartClient();
    user = m_client->GetUser(guid.c_str());
    m_client->SetActiveUser(user.Get());
    ASSERT_TRUE(PumpUntil([&] { return Sent("submitScoreOfflineFriendLeaderboard") == 1; }));
    // The request is logged before its reply has been handled, so a second wait is needed until
    // the file on disk no longer holds scores for the account.
    ASSERT_TRUE(PumpUntil([&] { return StoredData(cacheFile)[aerieId].size() == 0; })) << StoredData(cacheFile);
    Json::Value offline;
    for (const Json::Value& entry : m_peer->Log())
    {
        if (entry["method"].asString() == "submitScoreOfflineFriendLeaderboard")
            offline = entry["params"][3];
    }
    EXPECT_EQ(offline["ClassicSprint"]["daily"]["score"].asInt(), 13);
    // The offline record carries a timestamp as well as the score, because it is sent later than
    // it was made.
    EXPECT_TRUE(offline["ClassicSprint"]["daily"]["timestamp"].isUInt());
}

TEST_F(LeaderboardWire, AUserWhoseCachedScoresAreAllZeroSendsNothing)
{
    StrongPtr<User> user = Member("Zed");
    const std::string guid = user->GetId();
    // The score goes into the cache directly, without a submission, so no failed call is needed to
    // set up the case.
    m_client->GetFriendLeaderboardSystem()->CacheScore(user.Get(), "ClassicSprint", 0, Aerie::JsonValue());
    user = nullptr;
    RestartClient();
    user = m_client->GetUser(guid.c_str());
    m_client->SetActiveUser(user.Get());
    ASSERT_TRUE(ServerTimeKnown());
    // There is no event to wait for when nothing should happen, so the client simply gets fifty
    // updates after the server's time is known, a chance to send if it were going to.
    for (int i = 0; i < 50; ++i)
        m_client->Update();
    EXPECT_EQ(Sent("submitScoreOfflineFriendLeaderboard"), 0u);
    EXPECT_TRUE(m_client->GetFriendLeaderboardSystem()->GetScoreCache()->GetData()[user->GetAerieId()].IsObject())
        << "unsent records stay";
}

} // namespace
