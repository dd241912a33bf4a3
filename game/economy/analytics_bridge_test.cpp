// The analytics bridge's events as a listener of the engine's events sees them, by name and value:
// the game's generic entry and its name table, the discoveries sent once, the milestones, the
// energy notice, the transactions and the purchase funnel.

#include "game/economy/analytics_bridge.h"

#include "engine/core/event.h"
#include "engine/platform/local_key_file.h"
#include "game/core/game_interfaces.h"
#include "game/core/singleton.h"
#include "game/economy/daily_event_test_support.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_economy.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The recorder hears these names and no others. An empty recording says nothing about an event
// missing from this list, so a test for a new event has to add its name here first.
const char* const c_names[] = {"tutorial",
                               "games_played_milestone",
                               "cogling_pickup",
                               "economy_transaction",
                               "game_discovery",
                               "energy_empty",
                               "Wraithwarden_funnel",
                               "Wraithwarden_purchase",
                               "sprint",
                               "medal",
                               "level_unlocked",
                               "player_levelup"};

// Every event of the names above, as "name key=value ..." over the keys the test asks for.
class EventRecorder
{
public:
    // Registers this object's address with the shared event manager, so the recorder must stay
    // where it is until its destructor has run.
    EventRecorder()
    {
        for (const char* name : c_names)
            Plinth::EventManager::GetInstance()->AddListener(name, Listener());
    }
    // Takes back what the constructor added, using an equal listener for each name. Otherwise the
    // manager would go on calling a destroyed recorder in the tests that follow.
    ~EventRecorder()
    {
        for (const char* name : c_names)
            Plinth::EventManager::GetInstance()->RemoveListener(name, Listener());
    }
    // Keeps a copy, since the bridge's event is a local variable that is gone once the posting
    // method returns.
    void Heard(const Plinth::Event& event) { events.push_back(event); }

    // Gives one line per event in the order heard. The keys follow the order the test asks for,
    // not the order in which the bridge set them, so expected strings depend on the list passed
    // in.
    std::vector<std::string> Lines(const std::vector<const char*>& keys) const
    {
        std::vector<std::string> out;
        for (const Plinth::Event& event : events)
        {
            std::string line = event.GetName();
            for (const char* key : keys)
            {
                // An absent key is left out, while a key with an empty value prints as "n=". Tests
                // can thus tell a value that was never sent from one sent empty.
                if (event.HasValue(key))
                    line += std::string(" ") + key + "=" + event.AsString(key)._GetPtr();
            }
            out.push_back(line);
        }
        return out;
    }
    std::vector<Plinth::Event> events;

private:
    // Built from the same object and method every time, so that the listener passed for removal
    // matches the one that was added.
    Plinth::EventManager::Listener Listener()
    {
        return Plinth::EventManager::Listener(this, &EventRecorder::Heard);
    }
};

// A fixed count, which the tests see as "weapons=4" wherever the common values were added.
class WeaponCount : public GameActors
{
public:
    int GetWeaponCount() override { return 4; }
};

class AnalyticsBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EconomyTest::ResetEconomy();
        SetGameActors(&m_actors);
        // Drops a shared bridge left by an earlier test, along with its funnel origin and the
        // names it had logged.
        Singleton<AnalyticsBridge>::Destroy();
    }
    void TearDown() override
    {
        Singleton<AnalyticsBridge>::Destroy();
        // The actors are a member of this fixture, so the global pointer to them is cleared before
        // the fixture is destroyed.
        SetGameActors(nullptr);
        EconomyTest::ResetEconomy();
    }
    // The first-time test the game installs: bits are new while the attribute holds none of them.
    static void InstallFirstTimeTest(AnalyticsBridge& bridge)
    {
        bridge.SetFirstTimeTest(
            [](const char* attribute, uint32_t bit)
            {
                const uint32_t held = static_cast<uint32_t>(GameGetAttr(attribute));
                // Any shared bit counts as already held, so with 0x2 stored a request for 0x3 is
                // refused as a whole and bit 0x1 stays unmarked.
                if ((held & bit) != 0)
                    return false;
                GameSetAttr(attribute, static_cast<int>(held | bit));
                return true;
            });
    }

    // A bridge of the test's own, separate from the singleton; the tests that call `bridge`
    // directly do not touch shared bridge state.
    AnalyticsBridge bridge;
    EventRecorder recorder;

private:
    WeaponCount m_actors;
    // The discoveries and the games played are the player's attributes.
    EconomyTest::TestPlayer m_player;
};

TEST_F(AnalyticsBridgeTest, TheGamesEntryReachesTheBridgeByName)
{
    // Shows up as "total_sprints=75" in the tutorial event. The milestone does not read it; that
    // takes its count from the value passed in.
    GameSetAttr("gameCount", 75);
    struct Case
    {
        const char* name;
        int value;
        const char* heard;
    };
    // A null `heard` means that nothing may be sent. The cogling case passes 1 and still expects
    // "cogling0", because the number comes from the ladder's count. The revive case passes a
    // negative change and expects a positive amount.
    const Case cases[] = {
        {"tutorial", 7, "tutorial tutorial=T007 total_sprints=75"},
        {"gamesPlayed", 75, "games_played_milestone sprints_milestone=75_games weapons=4"},
        // Not a milestone: nothing is sent.
        {"gamesPlayed", 6, nullptr},
        {"cogling_pickup", 1, "cogling_pickup cogling=cogling0"},
        {"revive", -250, "economy_transaction st1=gem_spend st2=revive n=revive amount=250"},
        {"WraithwardenPackFunnel", 1, "Wraithwarden_funnel n=home_promo_sticker"},
        {"no_such_moment", 3, nullptr},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so that a line left from the case before cannot satisfy the next
        // one.
        recorder.events.clear();
        GamePostAnalyticsEvent(c.name, c.value);
        // One list of keys serves all the cases, since keys that an event lacks are not printed.
        // The common values not asked for, such as the balances, stay out of the comparison.
        const std::vector<std::string> lines =
            recorder.Lines({"tutorial", "total_sprints", "sprints_milestone", "weapons", "cogling", "st1",
                            "st2", "n", "amount"});
        if (c.heard == nullptr)
            EXPECT_TRUE(lines.empty()) << c.name << " " << c.value;
        else
            EXPECT_THAT(lines, testing::ElementsAre(c.heard)) << c.name;
    }
    // The run's trace still sees each call.
    EXPECT_THAT(EconomyTest::Records(), testing::Contains("analytics revive -250"));
}

TEST_F(AnalyticsBridgeTest, AnUnknownNameIsRefusedEveryTime)
{
    EXPECT_FALSE(bridge.PostByName("no_such_moment", 1));
    // Repeated because the log line is written once, while the refusal must be reported on every
    // call.
    EXPECT_FALSE(bridge.PostByName("no_such_moment", 1));
    EXPECT_FALSE(bridge.PostByName(nullptr, 1));
    // Names are matched exactly.
    EXPECT_FALSE(bridge.PostByName("Tutorial", 1));
    // The recorder would have heard "tutorial" had the capitalised name been matched loosely.
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(AnalyticsBridgeTest, EachDiscoveryIsSentOncePerPlayer)
{
    // Without the game's first-time test nothing can be known to be new.
    bridge.PostFirstDiscoveryEvent(0x80);
    // 0x80 is posted again below and must then be sent, so this first attempt must not use the
    // discovery up.
    EXPECT_TRUE(recorder.events.empty());

    InstallFirstTimeTest(bridge);
    bridge.PostFirstDiscoveryEvent(0x80);
    bridge.PostFirstDiscoveryEvent(0x80);
    bridge.PostFirstDiscoveryEvent(0x2);
    // An unlisted value is sent, nameless, while its bits are new; one of them already held is not.
    bridge.PostFirstDiscoveryEvent(0x3);
    // 0x40000000 is bit 30, one past the last named discovery, so it is new to the player but has
    // an empty name.
    bridge.PostFirstDiscoveryEvent(0x40000000);
    EXPECT_THAT(recorder.Lines({"n", "st2"}),
                testing::ElementsAre("game_discovery n=first_death st2=first_death",
                                     "game_discovery n=first_sprint_start st2=first_sprint_start",
                                     "game_discovery n= st2="));
    // Bit 0x1 is missing from the sum: the refused 0x3 must not mark the half of it that was still
    // new.
    EXPECT_EQ(GameGetAttr("discoveryEvent"), 0x80 | 0x2 | 0x40000000);
    // The weapons come from the fixture's actors and "classic" from the default facts, which shows
    // that every discovery carries the common values.
    EXPECT_THAT(recorder.Lines({"sprint", "weapons"}),
                testing::Each(testing::EndsWith("sprint=classic weapons=4")));
}

TEST_F(AnalyticsBridgeTest, TheFirstEnergyLossIsToldApartAndKept)
{
    bridge.PostEnergyEmpty();
    bridge.PostEnergyEmpty();
    // The second call sees the attribute set by the first, so the order of the two lines is part
    // of the check.
    EXPECT_THAT(recorder.Lines({"n"}), testing::ElementsAre("energy_empty n=first", "energy_empty n=other"));
    EXPECT_EQ(GameGetAttr("firstEnergyLost"), 1);
    // The mark must be saved as well as set, or the next session would report a first loss again.
    EXPECT_THAT(EconomyTest::Records(), testing::Contains("save firstEnergyLost 0"));
}

TEST_F(AnalyticsBridgeTest, TransactionsNameTheirCurrencyAndKind)
{
    // The level and the two weapon names all differ from the defaults, so a case that picked the
    // wrong fact would show it: type 0 must send "shotgun" and type 2 "smg".
    bridge.Facts().heroLevel = 6;
    bridge.Facts().defaultWeaponName = "shotgun";
    bridge.Facts().runWeaponName = "smg";
    struct Case
    {
        int currency, type, amount;
        const char* text;
        const char* heard;
    };
    // Both signs appear among the amounts: 500 and -250 are sent as 500 and 250. The text
    // "ignored" must not turn up for the dialog kind, and the cases with a null text still have to
    // produce an event.
    const Case cases[] = {
        {0, 0, 500, nullptr, "economy_transaction st1=coin_spend st2=weapon n=shotgun amount=500"},
        {0, 1, -250, "Lvl7", "economy_transaction st1=coin_spend st2=level_up st3=Lvl7 n=6 amount=250"},
        {1, 2, 3, nullptr, "economy_transaction st1=gem_spend st2=special_ammo n=smg amount=3"},
        {1, 3, 10, "pack", "economy_transaction st1=gem_spend st2=coin n=pack amount=10"},
        {1, 4, 10, "ignored", "economy_transaction st1=gem_spend st2=coin n=dialog amount=10"},
        {1, 6, 2, "refill", "economy_transaction st1=gem_spend st2=energy n=refill amount=2"},
        {1, 7, 2, nullptr, "economy_transaction st1=gem_spend st2=energy n=dialog amount=2"},
        // Another currency names none; the smallest amount does not overflow.
        {5, 5, INT32_MIN, nullptr, "economy_transaction st2=revive n=revive amount=2147483647"},
    };
    for (const Case& c : cases)
    {
        recorder.events.clear();
        bridge.PostEconomyTransaction(c.currency, c.type, c.amount, c.text);
        EXPECT_THAT(recorder.Lines({"st1", "st2", "st3", "n", "amount"}), testing::ElementsAre(c.heard));
    }
}

TEST_F(AnalyticsBridgeTest, ThePurchaseFunnelRemembersWhereItStarted)
{
    // Comes before any funnel step, so there is no origin yet and "unknown" is expected.
    bridge.WraithwardenPurchase();
    bridge.WraithwardenPurchaseFunnel(2);
    // Step 9 is outside the list. The event is still sent, with the origin that step 2 left
    // behind.
    bridge.WraithwardenPurchaseFunnel(9);
    bridge.WraithwardenPurchase();
    EXPECT_THAT(recorder.Lines({"origin", "n"}),
                testing::ElementsAre("Wraithwarden_purchase origin=unknown",
                                     "Wraithwarden_funnel n=sprint_promo_sticker",
                                     "Wraithwarden_funnel n=sprint_promo_sticker",
                                     "Wraithwarden_purchase origin=sprint_promo_sticker"));
    // Checks all four events at once: funnel and purchase share one list of parameters, and the
    // level is 1 because the facts were left at their defaults.
    EXPECT_THAT(recorder.Lines({"sprint", "player_level"}),
                testing::Each(testing::EndsWith("sprint=classic player_level=1")));
}
} // namespace

namespace
{
// The bridge over the player database, the settings and a ladder whose current event is "Mind the
// Gap": what a fresh install's first load posts, and what `FirstRun` keeps of the arrival.
class FirstLoadTest : public EconomyTest::DailyEventScreenTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the lines below use the ladder and the database that it
        // prepares.
        DailyEventScreenTest::SetUp();
        Singleton<AnalyticsBridge>::Destroy();
        // The bridge is made the singleton before a test calls `StartWith`, so that the posts of
        // that first load go through it and its first-time test.
        bridge = Singleton<AnalyticsBridge>::Create();
        bridge->SetDailyEvents(&ladder);
        // The game's test keeps the bits in the player database, as here.
        bridge->SetFirstTimeTest(
            [this](const char* attribute, uint32_t bit)
            {
                const uint32_t held = static_cast<uint32_t>(database.getAttr(attribute));
                if ((held & bit) != 0)
                    return false;
                database.setAttr(attribute, static_cast<int>(held | bit));
                return true;
            });
        // "a" is the event's key in `c_settings`; the bridge sends its name, "Mind the Gap".
        ladder.SetCurrentEvent("a");
    }
    void TearDown() override
    {
        // The bridge holds the ladder's address and a callback into this fixture, so it goes
        // before the base takes its own parts down.
        Singleton<AnalyticsBridge>::Destroy();
        DailyEventScreenTest::TearDown();
    }
    // A single event under the key "a", enough to give the ladder a current event with a name for
    // `FirstRun` to keep.
    static constexpr const char* c_settings =
        R"({"events230": {"a": {"name": "Mind the Gap", "attr": "maxDistRan", "bronze": 1, "silver": 2, "gold": 3}}})";

    AnalyticsBridge* bridge = nullptr;
    EventRecorder recorder;
};
} // namespace

TEST_F(FirstLoadTest, TheFirstLoadOfAFreshInstallPostsTheOpeningAndTheFirstTutorialStepOnce)
{
    StartWith(c_settings, {});
    // The local player is the device's guest: no sign-in discovery.
    EXPECT_THAT(recorder.Lines({"n", "tutorial"}),
                testing::ElementsAre("game_discovery n=first_game_open", "tutorial tutorial=T000"));
    EXPECT_EQ(database.getAttr("firstLoad"), 1);
    // Emptied so that the second load is judged alone: the kept bits and "firstLoad" must hold
    // back everything the first load posted.
    recorder.events.clear();
    database.LoadGame();
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(FirstLoadTest, ASignedInPlayersFirstSignInIsPostedOnceAcrossLoads)
{
    Write("xml/Services/ServiceManager.xml", "<serviceManager><useLocalKeyStoreOnly value=\"true\"/></serviceManager>");
    // Stored before `StartWith`, because the load reads who is signed in: here a user who is not a
    // guest, which is what adds the sign-in discovery.
    Plinth::LocalKeyStore::SetValue(
        "Users2",
        R"({"users":[{"localGUID":"m-1","displayName":"Me","isGuest":false,"aerieId":"me"}],"slots":["m-1"]})");
    StartWith(c_settings, {});
    // Only "n" is asked for, and the tutorial event has no such key, so its line is the bare name.
    // The sign-in is expected ahead of the game's opening.
    EXPECT_THAT(recorder.Lines({"n"}), testing::ElementsAre("game_discovery n=first_signin",
                                                            "game_discovery n=first_game_open", "tutorial"));
    recorder.events.clear();
    database.LoadGame();
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(FirstLoadTest, FirstRunKeepsTheArrivalOncePerPlayerAndOnlyUnderACurrentEvent)
{
    StartWith(c_settings, {});
    // An assertion, not an expectation: the cases below compare against this name and would mean
    // nothing if the settings had not been read.
    ASSERT_EQ(ladder.GetCurrentName(), "Mind the Gap");
    struct Case
    {
        const char* name;
        bool synchronised;
        const char* eventKey;
        const char* heldName;
        std::string installName;
        int installTime;
        bool levelUp;
    };
    // The first two cases arrive and differ in the clock alone. The third already holds "spring"
    // and must keep it, and the fourth has no event to record.
    const Case cases[] = {
        {"arrival under a synchronised clock", true, "a", "", "Mind the Gap", 1700000000, true},
        // An unsynchronised clock leaves the install undated rather than wrongly dated.
        {"arrival before the clock is known", false, "a", "", "Mind the Gap", 0, true},
        {"already arrived", true, "a", "spring", "spring", -1, false},
        {"no current event", true, "", "", "", -1, false},
    };
    for (const Case& c : cases)
    {
        database.setStringAttr("install_event_name", c.heldName);
        // -1 is a value `FirstRun` cannot write, since it limits the time to 0 or more. It tells
        // an install left untouched (-1) from one recorded without a date (0).
        database.setAttr("install_time", -1);
        clock->reliable = c.synchronised;
        // Assigned in place to drop the previous case's state while the address given to the
        // bridge stays valid. The current event is then set again before the data is updated.
        ladder = DailyEventManager();
        ladder.SetCurrentEvent(c.eventKey);
        ladder.UpdateEventData(true);
        recorder.events.clear();
        bridge->FirstRun();
        EXPECT_EQ(database.getStringAttr("install_event_name"), c.installName) << c.name;
        EXPECT_EQ(database.getAttr("install_time"), c.installTime) << c.name;
        // The last event is looked at only when there is one, as `back` on an empty vector is
        // undefined. The level-up is expected exactly when the arrival was recorded.
        EXPECT_EQ(!recorder.events.empty() && recorder.events.back().GetName() == std::string("player_levelup"),
                  c.levelUp)
            << c.name;
    }
}
