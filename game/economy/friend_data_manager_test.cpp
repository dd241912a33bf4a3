// The friends' medal totals against a scripted online service whose answers come a frame late, and
// against the local provider, which answers "offline".

#include "game/economy/friend_data_manager.h"
#include "game/economy/player_progress_test_support.h"
#include "game/economy/scripted_online_test_support.h"

#include "engine/platform/local_key_file.h"

#include <gmock/gmock.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using EconomyTest::PlayerProgressTest;
using EconomyTest::ScriptedCloud;
using EconomyTest::ScriptedFriendsService;
using EconomyTest::ScriptedPlayer;
using EconomyTest::TestClock;

// What a test compares for one friend. withMedals is kept apart from the counts because a friend
// can have a table whose medals add up to 0, which is a different result from having no table.
struct Totals
{
    std::string id;
    int bronze;
    int silver;
    int gold;
    bool withMedals;
    bool operator==(const Totals&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Totals& totals)
{
    return out << totals.id << " " << totals.bronze << "/" << totals.silver << "/" << totals.gold
               << (totals.withMedals ? "" : " (none)");
}

class FriendDataTest : public PlayerProgressTest
{
protected:
    // A signed-in player; with online, a scripted provider first in line with its clock (reliable at
    // a positive time), its cloud and, when asked, its friends service.
    void StartWith(bool online, bool friendsService = true)
    {
        Write("xml/Services/ServiceManager.xml",
              "<serviceManager><useLocalKeyStoreOnly value=\"true\"/></serviceManager>");
        Plinth::LocalKeyStore::SetValue(
            "Users2",
            R"({"users":[{"localGUID":"m-1","displayName":"Me","isGuest":false,"aerieId":"me"}],"slots":["m-1"]})");
        Start();
        Manager().SetStorageMount(Plinth::Testing::SaveMount());
        if (online)
        {
            // The scripted provider is added before the local one is registered, and
            // InitialiseProviders runs after both. When online is false, clock, cloud and friends
            // are not set here, so such a test must not call Requests or pass a table to Friend.
            auto* provider = new Plinth::Testing::RecordingProvider(&Backend(), "Provider_Aerie");
            clock = provider->Offer(new TestClock());
            clock->reliable = true;
            cloud = provider->Offer(new ScriptedCloud());
            if (friendsService)
                friends = provider->Offer(new ScriptedFriendsService());
            Manager().AddProvider(provider);
        }
        Plinth::ServiceProviders::RegisterProvider_Local();
        Manager().InitialiseProviders();
        manager.m_changed.Add(Plinth::Delegate<void()>(this, &FriendDataTest::Changed));
    }
    void Changed() { ++changes; }

    // Adds a friend, with a medal table only when medals is given. The map owns the player and the
    // friends service lists a bare pointer to it, so a second call with the same id would destroy
    // a player that is still listed; use a new id for each friend.
    ScriptedPlayer* Friend(const std::string& id, const char* medals)
    {
        auto& player = m_players[id];
        player = std::make_unique<ScriptedPlayer>(id);
        if (friends != nullptr)
            friends->friends.players.push_back(player.get());
        if (medals != nullptr)
            cloud->Object(id).Set(medals);
        return player.get();
    }
    // Keeps the manager's order, so comparing two lists also checks that friends stay in the order
    // they were added.
    std::vector<Totals> List() const
    {
        std::vector<Totals> out;
        for (const FriendData& data : manager.GetFriends())
            out.push_back({data.onlineId, data.bronze, data.silver, data.gold, data.medals != nullptr});
        return out;
    }
    size_t Requests() const { return cloud->requests.size(); }

    FriendDataManager manager;
    ScriptedCloud* cloud = nullptr;
    ScriptedFriendsService* friends = nullptr;
    int changes = 0;

private:
    std::map<std::string, std::unique_ptr<ScriptedPlayer>> m_players;
};

TEST_F(FriendDataTest, TotalsCountEachEventsWholeMedalsAndStayTheSameAcrossRefreshes)
{
    StartWith(true);
    Friend("two-events", R"({"e1": {"b": 1, "s": 0, "g": 1}, "e2": {"b": 1, "s": 1, "g": 0}})");
    Friend("no-medals", nullptr);
    // Outside data of any shape: only whole numbers count, and a total stops at its limit.
    Friend("odd", R"({"e1": {"b": 2147483647, "s": "5", "g": 1.5}, "e2": {"b": 5, "s": [1], "g": 2},
                      "e3": 7, "e4": [{"b": 1}], "e5": {"b": 1e300, "g": -2147483648}})");
    Friend("low", R"({"e1": {"g": -2147483648}, "e2": {"g": -5}})");
    // An older build's table, each medal a member of its own; an event in both layouts counts once.
    Friend("flat", R"({"e1.b": 1, "e1.s": 1, "e2.g": 1, "e2.max": 9, "e3": {"b": 1}, "e3.b": 5, ".b": 4, "e4.bb": 3})");

    manager.update();
    ASSERT_EQ(Requests(), 1u);
    EXPECT_EQ(cloud->requests[0].second, "medals");
    EXPECT_EQ(cloud->requests[0].first, Plinth::ServiceManager::GetDefaultUser());
    EXPECT_TRUE(manager.GetFriends().empty());

    // Traced through the tables: "odd" has bronze 2147483647 + 5, held at INT_MAX, no silver since
    // a string and an array are not numbers, and gold 2 - 2147483648 = INT_MIN + 2, with 1.5 left
    // out. "low" would pass INT_MIN by 5 and is held there. "flat" has bronze 1 from e1.b and 1
    // from the e3 object, so the 5 of e3.b is not added.
    const std::vector<Totals> expected = {{"two-events", 2, 1, 1, true},
                                          {"no-medals", 0, 0, 0, false},
                                          {"odd", INT_MAX, 0, INT_MIN + 2, true},
                                          {"low", 0, 0, INT_MIN, true},
                                          {"flat", 2, 1, 1, true}};
    cloud->Answer(nullptr);
    EXPECT_EQ(List(), expected);
    // Four of the five friends have a table; "no-medals" is in the friends list but has no entry
    // here.
    EXPECT_EQ(manager.GetMedalObjects().size(), 4u);
    EXPECT_EQ(changes, 1);

    // The tables do not change, so a rebuild that added to the old totals instead of starting from
    // zero would show here as growing counts.
    for (int refresh = 0; refresh < 2; ++refresh)
    {
        clock->now += FriendDataManager::c_refreshSeconds;
        manager.update();
        cloud->Answer(nullptr);
    }
    EXPECT_EQ(Requests(), 3u);
    EXPECT_EQ(List(), expected);
    EXPECT_EQ(changes, 3);
}

// A table as this game writes its own ("medals", one object per event, through the device's
// cloud object) and a friend's copy of it: the friend's totals are that table's medals.
TEST_F(FriendDataTest, AFriendsTableAsThisGameWritesItIsReadBack)
{
    StartWith(true);
    Plinth::ICloudService* local = Manager().GetService<Plinth::ICloudService>("Provider_Local");
    ASSERT_NE(local, nullptr);
    Plinth::ICloudObject* table = local->GetUserObject(Player(), "medals");
    ASSERT_NE(table, nullptr);
    const struct
    {
        const char* key;
        int bronze, silver, gold, max;
    } events[] = {{"FrGe", 1, 2, 3, 40}, {"MitGa", 0, 0, 1, 7}, {"perkArmour", 1, 0, 0, 12}};
    for (const auto& event : events)
    {
        table->ConditionalSetNewer(event.key, "b", event.bronze);
        table->ConditionalSetNewer(event.key, "s", event.silver);
        table->ConditionalSetNewer(event.key, "g", event.gold);
        table->ConditionalSetGreaterThan(event.key, "max", event.max);
    }
    ASSERT_TRUE(table->SaveLocalChanges());
    Friend("mine", nullptr);
    // The friend's object gets the value the local one holds after saving, so a change to the
    // written layout that the reader does not follow fails this test.
    cloud->Object("mine").Share(table->GetValue());

    manager.update();
    cloud->Answer(nullptr);
    // Bronze is 1 + 0 + 1, silver 2 + 0 + 0 and gold 3 + 1 + 0; the max members are not medals and
    // add nothing.
    EXPECT_EQ(List(), (std::vector<Totals>{{"mine", 2, 2, 4, true}}));
}

TEST_F(FriendDataTest, ARefreshIsDueTenHoursOfServerTimeAfterTheLast)
{
    StartWith(true);
    Friend("f", R"({"e": {"b": 1}})");
    const uint64_t start = clock->now;
    struct Step
    {
        const char* label;
        uint64_t now;
        bool reliable;
        size_t requests;
    };
    // The requests column is the running total after the step, and each request moves the time the
    // next step is measured from. After the one at start + 36000, start + 100 lies before the last
    // refresh and asks; the wait then runs from start + 100.
    const Step steps[] = {
        {"the first frame asks", start, true, 1},
        {"the same time waits", start, true, 1},
        {"a second short of ten hours waits", start + 35999, true, 1},
        {"ten hours asks", start + 36000, true, 2},
        {"a clock gone back asks", start + 100, true, 3},
        {"and then waits", start + 100 + 35999, true, 3},
        {"unreliable time reads 0, far from the last: asks once", start + 200000, false, 4},
        {"then 0 again waits", start + 900000, false, 4},
    };
    for (const Step& step : steps)
    {
        clock->now = step.now;
        clock->reliable = step.reliable;
        manager.update();
        EXPECT_EQ(Requests(), step.requests) << step.label;
        cloud->Answer(nullptr);
    }
}

TEST_F(FriendDataTest, AnswersRebuildOnSuccessOrInvalidTokensAndOtherwiseKeepTheList)
{
    StartWith(true);
    Friend("f", R"({"e": {"s": 1}})");
    manager.update();
    cloud->Answer(nullptr);
    ASSERT_EQ(List(), (std::vector<Totals>{{"f", 0, 1, 0, true}}));

    // The table changes before the failed answer, so a list that still shows 1 silver proves that
    // no rebuild took place, not merely that nothing was new.
    cloud->Object("f").Set(R"({"e": {"s": 3}})");
    clock->now += FriendDataManager::c_refreshSeconds;
    manager.update();
    cloud->Answer("network unreachable");
    EXPECT_EQ(List(), (std::vector<Totals>{{"f", 0, 1, 0, true}}));
    EXPECT_EQ(changes, 1);
    // The failed refresh counts: the next one is ten hours later.
    clock->now += FriendDataManager::c_refreshSeconds - 1;
    manager.update();
    EXPECT_EQ(Requests(), 2u);

    clock->now += 1;
    manager.update();
    // This error text is handled like a success: the list takes the 3 silver medals set before the
    // failed refresh, and m_changed fires.
    cloud->Answer("INVALID TOKENS");
    EXPECT_EQ(List(), (std::vector<Totals>{{"f", 0, 3, 0, true}}));
    EXPECT_EQ(changes, 2);
}

TEST_F(FriendDataTest, AChangeOfUserEmptiesTheListAtOnceAndTheNextAnswerRebuildsIt)
{
    StartWith(true);
    Friend("f", R"({"e": {"g": 1}})");
    manager.update();
    cloud->Answer(nullptr);
    ASSERT_EQ(manager.GetFriends().size(), 1u);

    manager.clearAndRefreshFriendsList();
    EXPECT_TRUE(manager.GetFriends().empty());
    EXPECT_TRUE(manager.GetMedalObjects().empty());
    // The clock has not moved since the first request, so it is the clear, not the ten hours, that
    // makes this update ask.
    manager.update();
    EXPECT_EQ(Requests(), 2u);
    EXPECT_TRUE(manager.GetFriends().empty());
    cloud->Answer(nullptr);
    EXPECT_EQ(List(), (std::vector<Totals>{{"f", 0, 0, 1, true}}));
}

TEST_F(FriendDataTest, WithoutAFriendsServiceTheAnswerKeepsTheList)
{
    // The cloud service is there, so the request goes out; the rebuild then finds no friends
    // service, and m_changed stays silent.
    StartWith(true, false);
    manager.update();
    ASSERT_EQ(Requests(), 1u);
    cloud->Answer(nullptr);
    EXPECT_TRUE(manager.GetFriends().empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(FriendDataTest, TheLocalProviderAnswersOfflineOnceUntilTheUserChanges)
{
    // There is no scripted cloud to count requests, so the refresh flag is watched instead: it
    // goes down once an update has asked.
    StartWith(false);
    manager.update();
    EXPECT_FALSE(manager.IsRefreshNeeded());
    EXPECT_TRUE(manager.GetFriends().empty());
    // Its time is never reliable, so the server time stays 0 and nothing more is due.
    for (int frame = 0; frame < 3; ++frame)
    {
        manager.update();
        EXPECT_FALSE(manager.IsRefreshNeeded());
    }
    manager.clearAndRefreshFriendsList();
    EXPECT_TRUE(manager.IsRefreshNeeded());
    manager.update();
    EXPECT_FALSE(manager.IsRefreshNeeded());
    EXPECT_TRUE(manager.GetFriends().empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(FriendDataTest, WithoutACloudServiceOrAUserNothingIsAskedAndTheRefreshWaits)
{
    // No provider at all: neither a cloud service nor a user.
    Start();
    manager.update();
    // The flag has to stay set when no request could be made, so that a later update can still ask
    // once the services are there.
    EXPECT_TRUE(manager.IsRefreshNeeded());
    EXPECT_TRUE(manager.GetFriends().empty());
}
} // namespace
