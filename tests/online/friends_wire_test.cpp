// A member's friends over the Linux platform against the loopback service: the lists split by
// product, the throttle answered from memory or from "friends.json", the service's hash sent
// back, rejected tokens, and the pool that keeps one record per player.

#include "online/client/net/server_time.h"
#include "online/client/social/friends.h"
#include "online/client/social/player.h"
#include "tests/online/social_wire_fixture.h"

namespace
{

using namespace social_wire;
using Aerie::Friends;
using Aerie::Player;

// Turns each update into one line, "<request id> <message> <ttl> <expiry>", so a test can compare
// a whole answer at once. A success is heard with the message "null", for example "12 null 600
// 600".
class FriendsJournal : public Aerie::IFriendsListener
{
public:
    void OnFriendsUpdated(int32_t requestId, Friends*, const char* message, int32_t ttl, int32_t expiry) override
    {
        m_heard.push_back(std::to_string(requestId) + " " + Said(message) + " " + std::to_string(ttl) + " " +
                          std::to_string(expiry));
    }
    // Expiry goes into the same list as the updates, so the tests see both kinds of event in the
    // order they came.
    void OnFriendsExpired(Friends*) override { m_heard.push_back("expired"); }
    std::vector<std::string> m_heard;
};

// Adds to SocialWire a member with two friends known to the peer, and helpers that refresh a list,
// count the calls the peer logged and read the lists back as names.
class FriendsWire : public SocialWire
{
protected:
    // A guest made a member, friends with two more accounts: "Bea" plays, "Cal" does not.
    StrongPtr<User> MemberWithFriends()
    {
        StrongPtr<User> user = Guest();
        StrongPtr<AccountJournal> journal(new AccountJournal());
        // The journal is attached before Register so the answer cannot be missed, and taken off
        // once it came so later account events do not reach it.
        user->AddListener(journal.Get());
        user->Register("m@example.org", "pw", "Me", false, false);
        EXPECT_TRUE(PumpUntil([&] { return !journal->m_heard.empty(); }));
        user->RemoveListener(journal.Get());
        EXPECT_TRUE(user->IsMember());
        m_bea = m_peer->CreateAccount();
        m_cal = m_peer->CreateAccount();
        m_peer->SetProfile(m_bea, Parse(R"({"displayName": "Bea"})"));
        m_peer->SetProfile(m_cal, Parse(R"({"displayName": "Cal"})"));
        // Cal's record has "pF": 0, which puts Cal in the non-product list, while Bea has no such
        // record set and lands in the product list. The "sky" id lets a test find Cal by another
        // provider than aerieId.
        m_peer->SetPlayer(m_cal, Parse(R"({"pF": 0, "linkedProviders": {"sky": "cal-sky"}})"));
        // Friendships are made on the peer, behind the client's back, so the client learns of them
        // only by asking.
        m_peer->MakeFriends(user->GetAerieId(), m_bea);
        m_peer->MakeFriends(user->GetAerieId(), m_cal);
        return user;
    }

    // requestId goes both ways: a request that is sent replaces it, while a refresh answered
    // locally reports back the number the caller put in. The result is the last thing heard, or
    // "nothing" when the wait ran out.
    std::string RefreshAndHear(Friends& friends, int32_t& requestId)
    {
        // A new journal for each refresh means that any entry in it belongs to this call and not
        // to an earlier one.
        StrongPtr<FriendsJournal> journal(new FriendsJournal());
        friends.AddListener(journal.Get());
        friends.Refresh(&requestId);
        EXPECT_TRUE(PumpUntil([&] { return !journal->m_heard.empty(); }));
        friends.RemoveListener(journal.Get());
        return journal->m_heard.empty() ? "nothing" : journal->m_heard.back();
    }

    // Counts the friends calls in the peer's log. An equal count before and after a refresh proves
    // that the client answered without the network.
    size_t FriendCalls() const
    {
        size_t count = 0;
        for (const Json::Value& entry : m_peer->Log())
            count += entry["kind"].asString() == "call" && entry["service"].asString() == "friends" ? 1 : 0;
        return count;
    }

    std::vector<std::string> Names(Friends& friends, int32_t list)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < friends.GetFriendCount(list); ++i)
        {
            StrongPtr<Player> player = StrongPtr<Player>::Adopt(friends.GetFriend(i, list));
            names.emplace_back(player->GetDisplayName());
        }
        // Sorting removes the order in which the friends arrived, so the tests compare who is in a
        // list and not where.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_bea;
    std::string m_cal;
};

TEST_F(FriendsWire, ListsThrottleAndCacheFile)
{
    StrongPtr<User> user = MemberWithFriends();
    const std::string guid = user->GetId();
    // The ttl is 600 and the expiry only 60, so the answer below must show 600 for both.
    m_peer->SetFriendsTimes(Json::Value(600), Json::Value(60));
    StrongPtr<Friends> friends = StrongPtr<Friends>::Adopt(m_client->GetFriendSystem()->GetFriends(user.Get()));
    ASSERT_TRUE(friends);

    // -5 is a marker: a different value after the refresh shows that the call handed out an id of
    // its own.
    int32_t requestId = -5;
    const std::string first = RefreshAndHear(*friends, requestId);
    EXPECT_NE(requestId, -5);
    // An expiry shorter than the ttl is raised to it.
    EXPECT_EQ(first, std::to_string(requestId) + " null 600 600");
    EXPECT_EQ(Names(*friends, Aerie::FriendList_All), (std::vector<std::string>{"Bea", "Cal"}));
    EXPECT_EQ(Names(*friends, Aerie::FriendList_Product), (std::vector<std::string>{"Bea"}));
    EXPECT_EQ(Names(*friends, Aerie::FriendList_NonProduct), (std::vector<std::string>{"Cal"}));
    // A list number outside those used above gives a count of zero and a null player rather than
    // an error.
    EXPECT_EQ(friends->GetFriendCount(3), 0u);
    EXPECT_EQ(StrongPtr<Player>::Adopt(friends->GetFriend(0, 3)).Get(), nullptr);
    StrongPtr<Player> cal = StrongPtr<Player>::Adopt(friends->GetPlayer("sky", "cal-sky"));
    ASSERT_TRUE(cal);
    EXPECT_STREQ(cal->GetId("aerieId"), m_cal.c_str());

    // Within the ttl nothing is sent, and the caller's own id comes back.
    const size_t sent = FriendCalls();
    int32_t mine = 77;
    const std::string second = RefreshAndHear(*friends, mine);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the line is left open and printed on failure.
    EXPECT_EQ(second.rfind("77 too early to make request ", 0), 0u) << second;
    EXPECT_EQ(mine, 77);
    EXPECT_EQ(FriendCalls(), sent);

    // The file lies below the client's storage root under a path made from the user's id, which is
    // why guid was copied before the user is released.
    const Json::Value stored =
        StoredData(m_dir / "client" / m_client->GetUserFilePath("friends.json", guid.c_str()));
    ASSERT_TRUE(stored.isObject()) << stored;
    EXPECT_EQ(stored["data"].size(), 2u);
    EXPECT_TRUE(stored["ttlUTC"].isUInt());
    // The hash is stored with the friends. It is the value the client sends back on its next real
    // call.
    EXPECT_TRUE(stored["metaData"]["masterHash"].isString());
    EXPECT_EQ(stored["expiredTokens"], Json::Value(Json::arrayValue));

    // Another start reads the lists from the file and says so. The registration reaches the
    // profile file with the next save.
    user->GetProfileFile()->Save();
    // Both handles are released before the restart, so the test holds no object belonging to the
    // client that is about to go.
    friends = nullptr;
    user = nullptr;
    RestartClient();
    user = m_client->GetUser(guid.c_str());
    // The cached answer depends on the ttl, so the refresh waits until the new client knows the
    // server's time.
    ASSERT_TRUE(PumpUntil([&] {
        uint32_t now = 0;
        return m_client->GetServerTimeSystem()->GetServerTime(now);
    }));
    friends = StrongPtr<Friends>::Adopt(m_client->GetFriendSystem()->GetFriends(user.Get()));
    // No refresh has run on the new client yet, so these names can have come only from the stored
    // file.
    EXPECT_EQ(Names(*friends, Aerie::FriendList_All), (std::vector<std::string>{"Bea", "Cal"}));
    int32_t again = 3;
    const std::string cached = RefreshAndHear(*friends, again);
    // The first refresh after a start is worded "cache returned" and not "too early", and it too
    // keeps the caller's id, here 3.
    EXPECT_EQ(cached.rfind("3 cache returned ", 0), 0u) << cached;
    EXPECT_EQ(FriendCalls(), sent);
}

TEST_F(FriendsWire, TokenErrorsTheHashSentBackAndGuests)
{
    StrongPtr<User> user = MemberWithFriends();
    StrongPtr<Friends> friends = StrongPtr<Friends>::Adopt(m_client->GetFriendSystem()->GetFriends(user.Get()));
    StrongPtr<AccountJournal> tokens(new AccountJournal());
    user->AddListener(tokens.Get());
    int32_t id = 0;
    const std::string first = RefreshAndHear(*friends, id);
    // No times were set on the peer, so its defaults of 300 and 3600 arrive. The expiry is already
    // the longer one and stays.
    EXPECT_EQ(first, std::to_string(id) + " null 300 3600");

    // A token the user lost makes the cache stale before its ttl; the service rejects another one.
    m_peer->SetInvalidTokens(user->GetAerieId(), Parse(R"(["facebook"])"));
    user->MarkTokenExpired("sky");
    // MarkTokenExpired may itself have been heard, so the journal is emptied after it. What
    // follows comes from the second refresh alone.
    tokens->m_heard.clear();
    const std::string second = RefreshAndHear(*friends, id);
    EXPECT_EQ(second, std::to_string(id) + " invalid tokens 300 3600");
    // One answer settles both tokens: "sky", which the client had marked, is not among those
    // rejected and becomes valid again, while "facebook" becomes expired.
    EXPECT_EQ(tokens->m_heard, (std::vector<std::string>{"token sky valid", "token facebook expired"}));
    EXPECT_TRUE(user->IsTokenExpired("facebook"));
    // The second call carried the hash of the first answer, which has not changed.
    std::vector<Json::Value> calls;
    for (const Json::Value& entry : m_peer->Log())
    {
        if (entry["service"].asString() == "friends")
            calls.push_back(entry);
    }
    ASSERT_EQ(calls.size(), 2u);
    // The first call has no earlier answer to refer to and sends an empty hash.
    EXPECT_EQ(calls[0]["params"][4].asString(), "");
    EXPECT_EQ(calls[1]["params"][4].asString(), friends->GetMasterHash());
    EXPECT_EQ(calls[1]["params"][2].asInt(), 1);
    EXPECT_EQ(calls[1]["params"][3].asString(), "account-build");
    EXPECT_EQ(friends->GetFriendCount(Aerie::FriendList_All), 2u) << "an unchanged list stays";
    user->RemoveListener(tokens.Get());

    StrongPtr<User> guest = Guest();
    StrongPtr<Friends> guestFriends =
        StrongPtr<Friends>::Adopt(m_client->GetFriendSystem()->GetFriends(guest.Get()));
    int32_t guestId = 9;
    // A guest is refused with the caller's own id, 9, and with zero for both times.
    EXPECT_EQ(RefreshAndHear(*guestFriends, guestId), "9 user is a guest 0 0");
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(FriendsWire, ThePoolMergesRecordsOfOnePlayerAndPurgesUnheldOnes)
{
    StrongPtr<User> user = MemberWithFriends();
    StrongPtr<Friends> friends = StrongPtr<Friends>::Adopt(m_client->GetFriendSystem()->GetFriends(user.Get()));
    int32_t id = 0;
    RefreshAndHear(*friends, id);
    StrongPtr<Aerie::PlayerPool> pool =
        StrongPtr<Aerie::PlayerPool>::Adopt(m_client->GetPlayerPoolSystem()->GetPlayerPool(user.Get()));
    // The refresh has already put the friends in the pool, so Bea can be found by account id
    // before anything is added by hand.
    StrongPtr<Player> pooled = StrongPtr<Player>::Adopt(pool->GetPlayer("aerieId", m_bea.c_str()));
    ASSERT_TRUE(pooled);

    // This is a second object for the same account, with a newer name and one more provider id.
    // Adding it must update the first object and not replace it, since other holders already point
    // to that one.
    StrongPtr<Player> again(new Player(m_client.Get(), m_bea.c_str(), "Bea Two"));
    again->SetId("moon", "bea-moon");
    pool->AddPlayer(again.Get());
    EXPECT_EQ(StrongPtr<Player>::Adopt(pool->GetPlayer("aerieId", m_bea.c_str())).Get(), pooled.Get());
    EXPECT_STREQ(pooled->GetDisplayName(), "Bea Two");
    EXPECT_STREQ(pooled->GetId("moon"), "bea-moon");

    StrongPtr<Player> stranger(new Player(m_client.Get(), "stranger", "S"));
    pool->AddPlayer(stranger.Get());
    // After this the test holds no handle to the stranger, so only the pool still knows the record
    // and Purge may drop it.
    stranger = nullptr;
    const size_t before = pool->GetIndexedCount();
    pool->Purge();
    // The stranger was added under a single id, so the index shrinks by exactly one. Cal is not
    // held by this test either, yet stays because the friends list is still alive.
    EXPECT_EQ(pool->GetIndexedCount(), before - 1);
    EXPECT_EQ(StrongPtr<Player>::Adopt(pool->GetPlayer("aerieId", "stranger")).Get(), nullptr);
    EXPECT_TRUE(StrongPtr<Player>::Adopt(pool->GetPlayer("aerieId", m_cal.c_str())));

    // The user's own record takes a new display name; an empty one changes nothing.
    StrongPtr<Player> self(new Player(m_client.Get(), user->GetAerieId(), "Me"));
    pool->AddPlayer(self.Get());
    // The name is written straight into the profile data, so UpdateUserPlayer meets an empty
    // string without any call to the service.
    user->GetProfileFile()->GetData()["displayName"] = "";
    m_client->GetPlayerPoolSystem()->UpdateUserPlayer(user.Get());
    EXPECT_STREQ(self->GetDisplayName(), "Me");
    StrongPtr<AccountJournal> journal(new AccountJournal());
    user->AddListener(journal.Get());
    user->ChangeDisplayName("Night");
    ASSERT_TRUE(PumpUntil([&] { return !journal->m_heard.empty(); }));
    // Nothing here calls UpdateUserPlayer again, so the change of name has to reach the pooled
    // record by itself.
    EXPECT_STREQ(self->GetDisplayName(), "Night");
    user->RemoveListener(journal.Get());
}

} // namespace
