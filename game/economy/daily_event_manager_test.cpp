// The daily-event ladder over the local provider and settings fixtures: how it is built and sorted,
// the unlock carry from the stored progress, the keys, what a finished event run records, the
// medals, the weapon rewards, the medal table's writes, the clock and the event's tuning.

#include "game/economy/daily_event_manager.h"
#include "game/economy/player_progress_test_support.h"

#include "engine/services/cloud_object.h"
#include "engine/ui/core/data_source.h"
#include "game/core/configuration.h"
#include "game/economy/debug_screen.h"
#include "game/economy/game_economy.h"
#include "game/economy/internal_database.h"
#include "game/economy/inventory_items_manager.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace
{
using EconomyTest::PlayerProgressTest;

// Keys sort "a1" < "a2" < "b" < "c" < "perkArmour" < "r": the ladder is not in member order.
const char* const c_ladder = R"({
  "events230": {
    "c": {"name": "Third Run", "attr": "maxCoins", "bronze": 10, "silver": 20, "gold": 30},
    "a1": {"name": "Free Gems", "attr": "gemsCreated", "bronze": 5, "silver": 8, "gold": 12, "ForceWeapon": 2,
           "TrackMonster": 9, "displayName": "Gem Rush", "desc": "Make gems", "promoLogo": "gems_logo"},
    "b": {"reward": "weapon_smg"},
    "a2": {"name": "Mind the Gap", "attr": "maxDistRan", "bronze": 100, "silver": 200, "gold": 300},
    "perkArmour": {"reward": "perkArmour"},
    "r": {"name": "Last", "attr": "maxDistRan", "bronze": 1},
    "skipped1": {"displayName": "no name"},
    "skipped2": 7,
    "skipped3": {"name": 4}
  },
  "event": {"bronzeGems": 2, "goldCoins": 9}
})";

// Fixture for tests that drive one ladder through the local provider. A rebuild applies an event's
// tuning to process-wide Settings, so two of those values are saved before each test and put back
// after it. A typical test calls StartWith, then Store, then UpdateEventData, in that order,
// because the rebuild is what reads the stored progress into the ladder.
class DailyEventTest : public PlayerProgressTest
{
protected:
    void SetUp() override
    {
        PlayerProgressTest::SetUp();
        // The held away time belongs to the class and not to a ladder object, so without this
        // reset a delta left by one test could grant gems in the next.
        DailyEventManager::ResetPendingTimeDelta();
        ConfigurationManager::StoreDefaults();
        // Copies taken before an event can change them. TearDown puts them back.
        m_velocity = Settings::PROBABILITY_GAP;
        m_forceWeapon = Settings::FORCE_WEAPON;
    }
    void TearDown() override
    {
        // Uninstalled first, so that nothing reaches the test's database through the installed
        // pointers while the rest is taken down.
        EconomyInstall(nullptr, nullptr, nullptr);
        // The saved values go back before StoreDefaults runs, so that the defaults kept for later
        // are these and not the tuning of the last event played.
        Settings::PROBABILITY_GAP = m_velocity;
        Settings::FORCE_WEAPON = m_forceWeapon;
        ConfigurationManager::StoreDefaults();
        PlayerProgressTest::TearDown();
    }
    // The provider with these settings, the player database installed and loaded.
    void StartWith(const std::string& settings)
    {
        // The file has to exist before the provider and the settings manager start, since what
        // they serve comes from it. A test that needs its own player profile writes it before
        // calling StartWith for the same reason.
        Write("xml/online_settings.json", settings);
        StartWithClock();
        AerieSettingsManager* manager = Singleton<AerieSettingsManager>::Create();
        manager->Init();
        database.LoadGame();
        // No inventory is installed here. The weapon test installs its own afterwards and passes
        // the same database and settings again, because one call sets the three together.
        EconomyInstall(&database, manager, nullptr);
    }
    // Ends this provider and forgets its store, for the next case of a table.
    void Stop()
    {
        // Takes down in the reverse order of use: the installed pointers, the settings manager,
        // the database's cloud callback, and only then the services that the callback is
        // registered with.
        EconomyInstall(nullptr, nullptr, nullptr);
        Singleton<AerieSettingsManager>::Destroy();
        database.ReleaseCloudCallback();
        Manager().Reset();
        // Without this the next case would load the scores and unlocks this one stored, and its
        // "nothing stored" start would be false.
        std::filesystem::remove(StorePath());
        database.ClearAttributes();
        // A fresh ladder drops the entries, the current event and the retention table, none of
        // which the provider's reset touches.
        ladder = DailyEventManager();
    }
    // Looked up at each call and never kept, because Stop resets the services between cases and a
    // pointer held across that would belong to the earlier provider.
    Plinth::ICloudObject* Events() { return Cloud()->GetUserObject(Player(), "events"); }
    // The stored progress of ladder keys, as "key.field" members.
    void Store(const std::vector<std::pair<std::string, int>>& members)
    {
        // The fields used are "hs" for the best score, "l" for unlocked (1 is open) and "b" for a
        // found Cogling. A member such as "a1.hs" is one flat name here, unlike the nested objects
        // of the medal table.
        for (const auto& [member, value] : members)
            Events()->ConditionalSetNewer(member.c_str(), int64_t{value});
    }
    // One letter for each rung in key order, so a whole ladder compares as one string: "uuLLLL"
    // over c_ladder means that a1 and a2 are open and the four after them are locked.
    std::string Locks() const
    {
        std::string out;
        for (const DailyEvent& entry : ladder.GetEvents())
            out += entry.locked ? 'L' : 'u';
        return out;
    }

    // An ordinary object and not the singleton. Code that looks the ladder up through the
    // singleton sees it only where a test installs it there.
    DailyEventManager ladder;

private:
    float m_velocity = 0.0f;
    float m_forceWeapon = 0.0f;
};

TEST_F(DailyEventTest, TheLadderIsBuiltFromTheDefinitionsSortedByKey)
{
    StartWith(c_ladder);
    ladder.UpdateEventData(false);
    std::vector<std::string> keys;
    for (const DailyEvent& entry : ladder.GetEvents())
        keys.push_back(entry.key);
    // An entry needs a text "name" or a "reward" to become a rung. The three skipped ones have
    // neither: one has only a display name, one is a number and one has a number as its name.
    EXPECT_THAT(keys, testing::ElementsAre("a1", "a2", "b", "c", "perkArmour", "r"));

    const DailyEvent& gems = ladder.GetEvents()[0];
    EXPECT_EQ(gems.name, "Free Gems");
    EXPECT_EQ(gems.attr, "gemsCreated");
    EXPECT_EQ(gems.displayName, "Gem Rush");
    EXPECT_EQ(gems.desc, "Make gems");
    EXPECT_EQ(gems.promoLogo, "gems_logo");
    EXPECT_EQ(gems.forceWeapon, 2);
    EXPECT_TRUE(gems.tracksBombs);
    EXPECT_EQ((std::vector<int>{gems.bronzeGoal, gems.silverGoal, gems.goldGoal}), (std::vector<int>{5, 8, 12}));

    const DailyEvent& smg = ladder.GetEvents()[2];
    EXPECT_TRUE(smg.IsRewardEntry());
    EXPECT_EQ(smg.GetWeaponId(), "smg");
    // A prize has no goals in its definition and gets 1 for each. Its score of 0 therefore never
    // reaches bronze, and the unlock passes through it only because it is open.
    EXPECT_EQ((std::vector<int>{smg.bronzeGoal, smg.silverGoal, smg.goldGoal}), (std::vector<int>{1, 1, 1}));
    // -1 stands for no forced weapon, the value of an entry that does not name one.
    EXPECT_EQ(smg.forceWeapon, -1);
    EXPECT_FALSE(ladder.GetEvents()[1].tracksBombs);
    // Nothing stored yet: only the first entry is open.
    EXPECT_EQ(Locks(), "uLLLLL");
    EXPECT_EQ(ladder.GetHighestUnlockedLevel(), 0);
    // The pointer leads into the ladder's own vector, so it must not be kept across a rebuild or a
    // change of the entries.
    EXPECT_EQ(ladder.GetHighestUnlockedLevelPtr(), &ladder.Events()[0]);
}

TEST_F(DailyEventTest, TheStoredProgressCarriesUnlocksDownTheLadder)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, int>> stored;
        const char* locks;
        int highest;
    };
    // The carry runs from top to bottom. In "locked at bronze", a1 with 5 of 5 opens a2, a2 with
    // 100 of 100 opens b, b is an open prize and opens c, and c with 0 of 10 stops it: "uuuuLL".
    // The highest level is the index of the last open rung, even with locked ones before it, so
    // "uLLLuu" gives 5.
    const Case cases[] = {
        {"nothing stored", {}, "uLLLLL", 0},
        // A score at bronze opens the next entry even when the cloud holds it locked.
        {"bronze reached", {{"a1.hs", 5}}, "uuLLLL", 1},
        {"below bronze", {{"a1.hs", 4}}, "uLLLLL", 0},
        // A locked entry whose score reached bronze still passes the unlock on.
        {"locked at bronze", {{"a1.hs", 5}, {"a2.hs", 100}}, "uuuuLL", 3},
        // An unlocked prize opens the entry after it though its score is 0.
        {"unlocked prize", {{"b.l", 1}}, "uLuuLL", 3},
        {"locked, at bronze, before a prize", {{"a2.hs", 100}}, "uLuuLL", 3},
        {"stored unlock alone", {{"perkArmour.l", 1}}, "uLLLuu", 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts the provider again, and Store must come before the rebuild: progress
        // written afterwards would not show in the locks checked below.
        StartWith(c_ladder);
        Store(c.stored);
        ladder.UpdateEventData(false);
        EXPECT_EQ(Locks(), c.locks);
        EXPECT_EQ(ladder.GetHighestUnlockedLevel(), c.highest);
        Stop();
    }
}

TEST_F(DailyEventTest, ScoresAndCollectiblesAreReadFromTheStore)
{
    StartWith(c_ladder);
    Store({{"a1.b", 1}, {"c.b", 1}, {"c.hs", 3}});
    ladder.UpdateEventData(false);
    // Counts the rungs whose Cogling was found. The definitions here give no collectible count, so
    // the found flags alone decide the number.
    EXPECT_EQ(ladder.GetNumCoglings(), 2);
    EXPECT_EQ(ladder.FindEvent("c")->bestScore, 3);
}

TEST_F(DailyEventTest, WithoutACloudServiceNothingIsWritten)
{
    // The clock alone: no settings and no cloud.
    Start();
    // A provider that offers a clock and nothing else. The clock is needed because an unforced
    // rebuild without the time would stop early, and the empty ladder below would then prove
    // nothing about the settings.
    auto* provider = new Plinth::Testing::RecordingProvider(&Backend(), "Clock");
    clock = provider->Offer(new EconomyTest::TestClock());
    Manager().AddProvider(provider);
    Manager().InitialiseProviders();
    // The point of the test: if a cloud service were present, the calls below would not take the
    // path without one.
    ASSERT_EQ(Cloud(), nullptr);
    ladder.UpdateEventData(false);
    EXPECT_TRUE(ladder.GetEvents().empty());
    DailyEvent entry;
    entry.key = "a";
    entry.locked = false;
    // Added by hand, because without settings the rebuild yields no entries and ProcessScore would
    // find nothing to record.
    ladder.Events().push_back(entry);
    ladder.SetCurrentEvent("a");
    ladder.ProcessScore(40);
    ladder.SaveMedalData();
    ladder.ResetAllCoglings();
    // The score is kept in memory even though there is no object to store it in.
    EXPECT_EQ(ladder.FindEvent("a")->bestScore, 40);
}

TEST_F(DailyEventTest, WithoutTheClockNothingIsBuiltUnlessForced)
{
    StartWith(c_ladder);
    // A time of 0 counts as no clock. An unforced rebuild then leaves the ladder as it was, here
    // empty, while a forced one builds it anyway.
    clock->now = 0;
    ladder.UpdateEventData(false);
    EXPECT_TRUE(ladder.GetEvents().empty());
    ladder.UpdateEventData(true);
    EXPECT_EQ(ladder.GetEvents().size(), 6u);
}

TEST_F(DailyEventTest, SettingsOfTheWrongShapeBuildWhatReads)
{
    const char* const cases[] = {
        R"({"events230": [1, 2, 3]})",
        R"({"events230": "none"})",
        R"({})",
    };
    for (const char* settings : cases)
    {
        SCOPED_TRACE(settings);
        StartWith(settings);
        ladder.UpdateEventData(false);
        EXPECT_TRUE(ladder.GetEvents().empty());
        EXPECT_EQ(ladder.GetHighestUnlockedLevelPtr(), nullptr);
        // 0 is also the answer for a ladder with just its first rung open, so the index alone does
        // not prove that an entry exists. The null pointer is what tells an empty ladder apart.
        EXPECT_EQ(ladder.GetHighestUnlockedLevel(), 0);
        Stop();
    }
    // Goals of the wrong type take their defaults; the entry is still an event.
    StartWith(R"({"events230": {"x": {"name": "X", "bronze": "ten", "gold": 1e300}}})");
    Store({{"x.hs", 7}, {"x.l", 1}});
    // Text where a number belongs reads as not found, while the valid score and unlock of the same
    // entry are still taken. One damaged member does not cost the others.
    Events()->ConditionalSetNewer("x.b", "yes");
    ladder.UpdateEventData(false);
    ASSERT_EQ(ladder.GetEvents().size(), 1u);
    EXPECT_EQ(ladder.GetEvents()[0].bronzeGoal, 0);
    // 1e300 is a number but does not fit an int, so it falls back to 0 just as the text goal does.
    EXPECT_EQ(ladder.GetEvents()[0].goldGoal, 0);
    EXPECT_EQ(ladder.GetEvents()[0].bestScore, 7);
    EXPECT_FALSE(ladder.GetEvents()[0].collectibleFound);
}

TEST(DailyEventKey, ShortKeysOfEventNames)
{
    // With one or two capitals, the key takes each capital with the letter after it, plus the
    // first letter after a space: "Mind the Gap" gives Mi, t and Ga. A lower-case name keeps only
    // the letters after spaces, so "get coins" gives "c". A name that yields nothing, such as
    // "bomb_sprint", is its own key.
    const std::pair<const char*, const char*> cases[] = {
        {"Free Gems", "FrGe"},
        {"Mind the Gap", "MitGa"},
        {"get coins", "c"},
        {"bomb_sprint", "bomb_sprint"},
        // Three capitals or more: only the capitals and the letters after spaces.
        {"Run And Hide", "RAH"},
        {"Big Bad Wolf pack", "BBWp"},
        {"A", "A"},
        {"", ""},
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(DailyEventManager::GetKey(name), key) << name;
    EXPECT_EQ(DailyEventManager::GetKey(nullptr), "");
}

TEST(DailyEventKey, WeekDaysAndWeaponRewards)
{
    EXPECT_STREQ(DailyEventManager::GetWeekDayString(0), "Sun");
    EXPECT_STREQ(DailyEventManager::GetWeekDayString(6), "Sat");
    // A day outside 0 to 6 gives an empty text, so the caller gets a valid string and no read past
    // the table.
    for (int day : {-1, 7, 1000})
        EXPECT_STREQ(DailyEventManager::GetWeekDayString(day), "") << day;
    // The weapon id is the reward without its "weapon_" prefix, except for two rewards whose
    // weapon has another id: "thepacifier" and "rpg". A reward without the prefix gives an empty
    // id, which is how a perk is told from a weapon.
    const std::pair<const char*, const char*> rewards[] = {{"weapon_smg", "smg"},
                                                           {"weapon_mrzappy", "mrzappy"},
                                                           {"weapon_thepacifier", "pacifier"},
                                                           {"weapon_rpg", "rocketlauncher"},
                                                           {"perkArmour", ""},
                                                           {"", ""}};
    for (const auto& [reward, weapon] : rewards)
    {
        DailyEvent entry;
        entry.reward = reward;
        EXPECT_EQ(entry.GetWeaponId(), weapon) << reward;
    }
}

TEST_F(DailyEventTest, AFinishedRunRecordsItsScoreAndUnlocksTheNextAtBronze)
{
    struct Case
    {
        const char* what;
        const char* key;
        std::vector<std::pair<std::string, int>> stored;
        int score;
        const char* locks;
        int best;
        int storedBest; // the cloud's "hs" afterwards
        bool dirty;
    };
    // In "at bronze", 5 meets a1's goal of 5, so a2 opens; with 4 the score is still recorded, but
    // a2 stays locked. In the unknown-key case the entry lookup fails, so its best of 0 and stored
    // best of -1 are never compared.
    const Case cases[] = {
        {"at bronze", "a1", {}, 5, "uuLLLL", 5, 5, true},
        {"below bronze", "a1", {}, 4, "uLLLLL", 4, 4, true},
        // The next entry is a prize: the event after it opens too (in memory).
        {"bronze before a prize", "a2", {{"a1.hs", 5}}, 100, "uuuuLL", 100, 100, true},
        // Not beaten: nothing changes, yet the entry is offered to the cloud again.
        {"unimproved", "a1", {{"a1.hs", 9}}, 3, "uuLLLL", 9, 9, false},
        {"unknown key", "zz", {}, 50, "uLLLLL", 0, -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartWith(c_ladder);
        Store(c.stored);
        ladder.UpdateEventData(false);
        ladder.SetCurrentEvent(c.key);
        // Choosing an event and rebuilding can leave the list dirty. It has to be clean here, or
        // the dirty flag checked below could not be put down to ProcessScore.
        ladder.Update(); // the list is rebuilt: clean
        ASSERT_FALSE(ladder.IsListDirty());
        ladder.ProcessScore(c.score);
        EXPECT_EQ(Locks(), c.locks);
        EXPECT_EQ(ladder.IsListDirty(), c.dirty);
        if (DailyEvent* entry = ladder.FindEvent(c.key))
        {
            EXPECT_EQ(entry->bestScore, c.best);
            EXPECT_EQ(Member(Events(), (std::string(c.key) + ".hs").c_str()), c.storedBest);
            // No case stores the "l" of its own key beforehand, so a 1 here proves that the entry
            // was written, even when the score did not improve.
            EXPECT_EQ(Member(Events(), (std::string(c.key) + ".l").c_str()), 1);
        }
        else
            EXPECT_EQ(Events()->GetValue().GetMemberCount(), 0);
        Stop();
    }
}

TEST_F(DailyEventTest, TheUnlockAfterAPrizeComesBackFromTheStoredScores)
{
    StartWith(c_ladder);
    Store({{"a1.hs", 5}});
    ladder.UpdateEventData(false);
    ladder.SetCurrentEvent("a2");
    ladder.ProcessScore(100);
    EXPECT_EQ(Member(Events(), "b.l"), 1);
    EXPECT_EQ(Member(Events(), "c.l"), -1); // only in memory
    // A second ladder has only the store to go by. The scores reopen a2 and b, and the open prize
    // b opens c again, so c's unlock survives without being stored. With c at 0 of 10, perkArmour
    // stays locked.
    DailyEventManager next;
    next.UpdateEventData(false);
    EXPECT_FALSE(next.FindEvent("c")->locked);
    EXPECT_TRUE(next.FindEvent("perkArmour")->locked);
}

TEST_F(DailyEventTest, TheMedalOfARunIsTheHighestGoalReachedThatIsAboveZero)
{
    struct Case
    {
        const char* what;
        const char* definition;
        int value;
        int medal;
        int gems;
        int coins;
    };
    // A reward is looked up in the event's definition, then in the common "event" section, then in
    // built-in values. The gold case takes 7 gems from its definition and 9 coins from "event";
    // the bronze case takes 2 gems from "event" and the built-in 250 coins.
    const Case cases[] = {
        {"gold", R"({"name": "E", "attr": "maxKills", "bronze": 1, "silver": 2, "gold": 3, "goldGems": 7})", 3, 3,
         7, 9},
        {"silver", R"({"name": "E", "attr": "maxKills", "bronze": 1, "silver": 2, "gold": 3})", 2, 2, 1, 0},
        {"bronze", R"({"name": "E", "attr": "maxKills", "bronze": 1, "silver": 2, "gold": 3})", 1, 1, 2, 250},
        // A gold goal of 0 is no gold: a huge score still earns silver.
        {"gold of 0", R"({"name": "E", "attr": "maxKills", "bronze": 1, "silver": 2, "gold": 0})", 5000, 2, 1, 0},
        {"every goal 0", R"({"name": "E", "attr": "maxKills", "bronze": 0, "silver": 0, "gold": 0})", 5000, 0, 0, 0},
        {"below bronze", R"({"name": "E", "attr": "maxKills", "bronze": 10, "silver": 20, "gold": 30})", 9, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartWith(std::string(R"({"event": {"bronzeGems": 2, "goldCoins": 9}, "events230": {"e": )") + c.definition +
                  "}}");
        // The ladder is still empty when the key is chosen, so the rebuild that follows is what
        // reads the event's goals and rewards.
        ladder.SetCurrentEvent("e");
        ladder.UpdateEventData(false);
        database.setAttr("maxKills", c.value);
        ladder.UpdateRewards();
        EXPECT_EQ(database.getAttr("currentMedal"), c.medal);
        EXPECT_EQ(database.getAttr("gemsReward"), c.gems);
        EXPECT_EQ(database.getAttr("coinsReward"), c.coins);
        // The medal was saved with the game.
        EXPECT_EQ(Member(Save(), "currentMedal"), c.medal > 0 ? c.medal : -1);
        // A lower medal than the one held changes nothing.
        database.setAttr("maxKills", 0);
        // The run now reaches no goal, and the held medal must survive that.
        ladder.UpdateRewards();
        EXPECT_EQ(database.getAttr("currentMedal"), c.medal);
        Stop();
    }
}

// The database's Cogling operations over the ladder: the rungs that hide one, those found (a rung
// once however often it is found), and the developer's reset that hides them all again.
TEST_F(DailyEventTest, TheDatabaseCountsTheLaddersCoglingsAndResetsThem)
{
    StartWith(R"({"events230": {"a": {"name": "A", "attr": "maxKills", "bronze": 1},
                                "b": {"name": "B", "attr": "maxKills", "bronze": 1},
                                "c": {"name": "C", "attr": "maxKills", "bronze": 1}}})");
    ladder.UpdateEventData(false);
    DailyEventManager* prior = Singleton<DailyEventManager>::instance;
    // The database's static Cogling functions find the ladder through the singleton. The earlier
    // pointer goes back at the end, since this ladder dies with the test.
    Singleton<DailyEventManager>::instance = &ladder;
    EXPECT_EQ(InternalDatabase::GetMaxCoglings(), 0);
    std::vector<DailyEvent>& events = ladder.Events();
    ASSERT_EQ(events.size(), 3u);
    events[0].collectibleCount = 1;
    events[2].collectibleCount = 2;
    // Rungs are counted, not Coglings: counts of 1, 0 and 2 give 2 and not 3.
    EXPECT_EQ(InternalDatabase::GetMaxCoglings(), 2);
    EXPECT_EQ(InternalDatabase::GetCoglingCount(), 0);
    ladder.SetCurrentEvent("a");
    // Marks the current event's rung as found. The second call finds the flag already set, so the
    // count stays at 1.
    InternalDatabase::IncrementCoglingCount();
    InternalDatabase::IncrementCoglingCount();
    EXPECT_EQ(InternalDatabase::GetCoglingCount(), 1);
    EXPECT_TRUE(events[0].collectibleFound);
    database.RefreshCurrencyDataSource();
    // This reference is read again after the reset below, and shows the new values only because
    // the source updates its data in place.
    const Json::Value& globals = Plinth::Lattice::DataSourceManager::GetInstance().GetSource("Globals")->GetData();
    EXPECT_EQ(globals["Currency"]["coglings"].asString(), "1/2");

    // Set away from 0 first, so that the check below shows the reset clearing it.
    database.setAttr("coglingState", 2);
    database.DebugResetCoglings();
    EXPECT_EQ(InternalDatabase::GetCoglingCount(), 0);
    EXPECT_EQ(database.getAttr("coglingState"), 0);
    EXPECT_EQ(globals["Currency"]["coglings"].asString(), "0/2");
    EXPECT_TRUE(globals["IsCoglingAvailable"].asBool());
    Singleton<DailyEventManager>::instance = prior;
    Stop();
}

// A held medal out of the table (damaged or foreign cloud data) counts as the nearest one: no run
// reads a reward beside the table or saves one.
TEST_F(DailyEventTest, AHeldMedalOutOfTheTableCountsAsTheNearestOne)
{
    struct Case
    {
        int held;
        int value;
        int heldAfter;
        int gems;
    };
    // Goals 10, 20, 30; bronze pays 2 gems; -7 is the reward left from before.
    const Case cases[] = {{-5, 0, -5, -7}, {-1, 0, -1, -7}, {0, 0, 0, -7}, {-1, 10, 1, 2},
                          {3, 30, 3, -7},  {4, 30, 4, -7},  {99, 10, 99, -7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.held);
        SCOPED_TRACE(c.value);
        StartWith(R"({"event": {"bronzeGems": 2}, "events230": {"e": {"name": "E", "attr": "maxKills",
                     "bronze": 10, "silver": 20, "gold": 30}}})");
        ladder.SetCurrentEvent("e");
        ladder.UpdateEventData(false);
        database.setAttr("currentMedal", c.held);
        database.setAttr("gemsReward", -7);
        database.setAttr("maxKills", c.value);
        ladder.UpdateRewards();
        // The held value is limited to 0 to 3 for the comparison but is not itself corrected. Held
        // -1 counts as 0, so a bronze run replaces it with 1 and pays 2 gems. Held 99 counts as 3,
        // so the same run is no better, and both 99 and the old reward stay.
        EXPECT_EQ(database.getAttr("currentMedal"), c.heldAfter);
        EXPECT_EQ(database.getAttr("gemsReward"), c.gems);
        Stop();
    }
}

TEST_F(DailyEventTest, TheCurrentEventReadsItsDefinitionAndDefaults)
{
    StartWith(R"({"events230": {"e": {"name": "Free Gems", "attr": "gemsCreated", "leaderboard": "Gems",
                                      "ForceCharacter": "harrowby", "eventIcon": "gem.png", "medalSprite": "m.png",
                                      "silverSpecial": "hat"},
                                "f": {"name": "Plain"}}})");
    ladder.UpdateEventData(false);
    ladder.SetCurrentEvent("f");
    ladder.UpdateEventData(false);
    EXPECT_EQ(ladder.GetLeaderboard(), "ExtraDailyEvent");
    EXPECT_EQ(ladder.GetMedalSprite(), "medal_silver.png");
    // These fallbacks belong to the current event's own goals. They differ from the 0 that a
    // ladder entry takes for a goal it cannot read, so the two must not be used for each other.
    EXPECT_EQ((std::vector<int>{ladder.GetGoal(0), ladder.GetGoal(1), ladder.GetGoal(2)}),
              (std::vector<int>{100, 200, 1000}));
    EXPECT_EQ((std::vector<int>{ladder.GetMedalGems(0), ladder.GetMedalGems(1), ladder.GetMedalGems(2)}),
              (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(ladder.GetCurrentEventIndex(), 1);

    // Choosing an event reads its name and goals; its leaderboard waits for the next rebuild.
    ladder.SetCurrentEvent("e");
    EXPECT_EQ(ladder.GetCurrentName(), "Free Gems");
    EXPECT_EQ(ladder.GetCurrentEventNameKey(), "FrGe");
    EXPECT_EQ(ladder.GetForceCharacter(), "harrowby");
    EXPECT_EQ(ladder.GetEventIcon(), "gem.png");
    EXPECT_EQ(ladder.GetLeaderboard(), "ExtraDailyEvent");
    ladder.UpdateEventData(false);
    EXPECT_EQ(ladder.GetLeaderboard(), "Gems");
    EXPECT_EQ(ladder.GetMedalSprite(), "m.png");
    // Medal indices run from 0 for bronze, so 1 is silver and reads "silverSpecial".
    EXPECT_EQ(ladder.GetMedalSpecial(1), "hat");
    EXPECT_EQ(ladder.GetCurrentEvent(), &ladder.Events()[0]);

    // A key without a definition leaves the current values.
    ladder.SetCurrentEvent("missing");
    EXPECT_EQ(ladder.GetCurrentName(), "Free Gems");
    // The chosen key did change, although the name above is still that of the former event. Code
    // that uses the current event has to check for null and for an index of -1, and not rely on
    // the name.
    EXPECT_EQ(ladder.GetCurrentEvent(), nullptr);
    EXPECT_EQ(ladder.GetCurrentEventIndex(), -1);
}

TEST_F(DailyEventTest, AnEventsTuningIsAppliedOverTheDefaults)
{
    StartWith(R"({"events230": {"e": {"name": "Fast", "GapP": 0.25}, "f": {"name": "Plain"}}})");
    // Read before any event is applied, so it holds the default.
    const float before = Settings::PROBABILITY_GAP;
    ladder.SetCurrentEvent("e");
    ladder.UpdateEventData(false);
    EXPECT_EQ(Settings::PROBABILITY_GAP, 0.25f);
    // The next event starts from the defaults again.
    ladder.SetCurrentEvent("f");
    // The rebuild puts the defaults back before it applies the event. Event f sets no "GapP", so
    // without that step the 0.25 of event e would stay in force.
    ladder.UpdateEventData(false);
    EXPECT_EQ(Settings::PROBABILITY_GAP, before);
}

TEST_F(DailyEventTest, WeaponsAreUnlockedByTheStoreOrByTheirRewardEntry)
{
    Write("xml/player_profile.json", R"({"attributes": {}, "inventory": {"mrzappy": 1}})");
    StartWith(R"({"events230": {"a": {"name": "A", "bronze": 5}, "b": {"reward": "weapon_smg"},
                                "c": {"name": "C", "bronze": 5}, "d": {"reward": "weapon_mrzappy"},
                                "e": {"name": "E", "bronze": 5}, "f": {"reward": "weapon_rpg"}}})");
    InventoryItemsManager inventory;
    inventory.Init();
    // The inventory joins once the provider is running. From here on IsWeaponUnlocked can see that
    // mrzappy is owned, whatever its rung says.
    EconomyInstall(&database, Singleton<AerieSettingsManager>::instance, &inventory);
    Store({{"e.hs", 5}});
    ladder.UpdateEventData(false);
    // A score of 5 meets e's bronze and opens f, the rocket launcher's rung, while e itself stays
    // locked. The smg and mrzappy rungs stay locked too, so only ownership can unlock mrzappy.
    ASSERT_EQ(Locks(), "uLLLLu");
    const std::pair<const char*, bool> cases[] = {
        {"smg", false},           // its entry is locked
        {"mrzappy", true},        // locked, but bought
        {"rocketlauncher", true}, // its entry is open
        {"pacifier", true},       // no entry gives it
        {"", true},
    };
    for (const auto& [weapon, unlocked] : cases)
        EXPECT_EQ(ladder.IsWeaponUnlocked(weapon), unlocked) << weapon;
    EXPECT_TRUE(ladder.IsWeaponUnlocked(nullptr));
    // Opening the rung by hand takes effect at once: the answer is worked out from the entries at
    // each call and not remembered from the rebuild.
    ladder.Events()[1].locked = false;
    EXPECT_TRUE(ladder.IsWeaponUnlocked("smg"));
    EXPECT_FALSE(ladder.HasArmour());
    // Uninstalled before its release, because the inventory is local to this test and the
    // installed pointer would outlive it.
    EconomyInstall(&database, Singleton<AerieSettingsManager>::instance, nullptr);
    inventory.Release();
}

TEST_F(DailyEventTest, TheArmourIsItsRewardEntryUnlocked)
{
    StartWith(c_ladder);
    Store({{"perkArmour.l", 1}});
    ladder.UpdateEventData(false);
    EXPECT_TRUE(ladder.HasArmour());
    EXPECT_EQ(ladder.GetArmourEvent()->key, "perkArmour");
}

TEST_F(DailyEventTest, TheMedalTableIsWrittenByKey)
{
    StartWith(c_ladder);
    // The four values are bronze, silver and gold medals and the best score, stored below as "b",
    // "s", "g" and "max".
    ladder.Medals()["FrGe"] = {1, 2, 3, 40};
    ladder.Medals()["MitGa"] = {0, 0, 1, 7};
    ladder.SaveMedalData();
    Plinth::ICloudObject* medals = Cloud()->GetUserObject(Player(), "medals");
    // One object per event, as the friends' totals read it; no member of the older flat layout.
    auto field = [&](const char* key, const char* name)
    {
        const Plinth::SmartConstValue value = medals->GetValue()[key][name];
        return value.IsNumber() ? value.GetPtr()->AsDouble(0.0) : -1.0;
    };
    ASSERT_TRUE(medals->GetValue()["FrGe"].IsObject());
    EXPECT_EQ(field("FrGe", "b"), 1);
    EXPECT_EQ(field("FrGe", "s"), 2);
    EXPECT_EQ(field("FrGe", "g"), 3);
    EXPECT_EQ(field("FrGe", "max"), 40);
    EXPECT_EQ(field("MitGa", "g"), 1);
    EXPECT_EQ(field("MitGa", "max"), 7);
    EXPECT_EQ(medals->GetValue().GetMemberCount(), 2);
    // The same lookup finds flat names such as "a1.hs" in the events object, so -1 here proves
    // that the medals are nested and not stored under dotted names.
    EXPECT_EQ(Member(medals, "FrGe.b"), -1);
    // "max" only grows; the medals take the newest.
    ladder.Medals()["FrGe"] = {0, 0, 0, 10};
    ladder.SaveMedalData();
    EXPECT_EQ(field("FrGe", "b"), 0);
    EXPECT_EQ(field("FrGe", "max"), 40);
}

TEST_F(DailyEventTest, TheTimeShiftMovesTheRemainingTime)
{
    StartWith(c_ladder);
    clock->now = 1000;
    // No rebuild has run, so the event's end is 0 and the remaining time is 0 less the clock and
    // the shift: with 1000 on the clock, -1000.
    EXPECT_EQ(ladder.GetTimeRemaining(), -1000);
    ladder.SetTimeShift(86400);
    EXPECT_EQ(ladder.GetTimeRemaining(), -87400);
    // The change-over button: the shift plus the remaining time less 5.
    ladder.SetTimeShift(ladder.GetTimeShift() + ladder.GetTimeRemaining() - 5);
    // 86400 - 87400 - 5 is -1005. The shifted clock then reads 1000 - 1005 = -5, which leaves 5
    // seconds until the end at 0.
    EXPECT_EQ(ladder.GetTimeShift(), -1005);
    EXPECT_EQ(ladder.GetTimeRemaining(), 5);
}

// Only the developer's tools write "Debug"; it shows the events' clock, shift included, in UTC.
TEST_F(DailyEventTest, TheDebugSourceShowsTheEventsClockTheCurrentEventAndItsTimeLeft)
{
    const auto Shown = [](const char* key)
    { return Plinth::Lattice::DataSourceManager::GetInstance().GetSource("Debug")->GetData()[key].asString(); };
    // Negative times show as zero and the hours do not roll over into days: 3661 seconds are
    // 01:01:01 and 360000 seconds are 100:00:00. The dates cover a leap day and both sides of a
    // new year.
    const struct
    {
        int64_t now;
        int64_t remaining;
        const char* dateTime;
        const char* timeLeft;
    } cases[] = {
        {0, 0, "1970-01-01 00:00:00", "00:00:00"},
        {-10, -5, "1970-01-01 00:00:00", "00:00:00"},
        {951782400, 59, "2000-02-29 00:00:00", "00:00:59"},
        {1767225599, 3661, "2025-12-31 23:59:59", "01:01:01"},
        {1767225600, 360000, "2026-01-01 00:00:00", "100:00:00"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.now);
        DebugScreen::WriteDebugData(c.now, "Coin Sprint", c.remaining);
        EXPECT_EQ(Shown("CurrentDateTime"), c.dateTime);
        EXPECT_EQ(Shown("CurrentEventName"), "Coin Sprint");
        EXPECT_EQ(Shown("TimeRemaining"), c.timeLeft);
    }

    StartWith(c_ladder);
    clock->now = 1767225599;
    ladder.UpdateEventData(false);
    // Two seconds carry the clock from the last second of 2025 to one second past midnight, so the
    // date shown is right only if the shift is added.
    ladder.SetTimeShift(2);
    ladder.SetCurrentEvent("a1");
    DebugScreen::WriteDebugData(ladder);
    EXPECT_EQ(Shown("CurrentDateTime"), "2026-01-01 00:00:01");
    // The display name is preferred to the entry's name, which is "Free Gems".
    EXPECT_EQ(Shown("CurrentEventName"), "Gem Rush");
    // The ladder's event ended long before this clock.
    EXPECT_EQ(Shown("TimeRemaining"), "00:00:00");
}

TEST_F(DailyEventTest, TheDebugOperationsMoveTheStoredProgressBothWays)
{
    StartWith(c_ladder);
    ladder.UpdateEventData(false);
    ladder.DebugUnlockEvent(3);
    EXPECT_EQ(Locks(), "uuuuLL");
    // Unlocking up to index 3 raises the rungs before it to their bronze goal, 100 for a2, so that
    // the next rebuild carries the unlocks by itself. The target rung is opened but keeps its
    // score of 0.
    EXPECT_EQ(ladder.FindEvent("a2")->bestScore, 100);
    EXPECT_EQ(ladder.FindEvent("c")->bestScore, 0);
    EXPECT_EQ(screens.reached["RefreshEventPages"], 1);
    // The operation has already rebuilt the list and refreshed the pages, so nothing is left for
    // the next Update.
    EXPECT_FALSE(ladder.IsListDirty());
    ladder.DebugLockEvent(1);
    // The rung named, index 1, stays open; the ones after it are locked.
    EXPECT_EQ(Locks(), "uuLLLL");
    // Newest-wins writes: the stored progress went down with it.
    EXPECT_EQ(Member(Events(), "a2.hs"), 0);
    EXPECT_EQ(Member(Events(), "b.l"), 0);
    // The first entry's forced bronze still opens the second at the next rebuild.
    DailyEventManager next;
    next.UpdateEventData(false);
    EXPECT_EQ(next.GetHighestUnlockedLevel(), 1);
}

TEST_F(DailyEventTest, TheCoglingsAreResetAndCollectedWithTheirWrites)
{
    StartWith(c_ladder);
    Store({{"a1.b", 1}, {"c.b", 1}});
    ladder.UpdateEventData(false);
    // Clears the dirty flag, so that the check after the reset sees only what the reset set.
    ladder.Update();
    ladder.ResetAllCoglings();
    EXPECT_EQ(ladder.GetNumCoglings(), 0);
    EXPECT_TRUE(ladder.IsListDirty());
    // A found flag only grows in the cloud: the next rebuild finds them again.
    ladder.UpdateEventData(false);
    EXPECT_EQ(ladder.GetNumCoglings(), 2);

    ladder.Events()[0].collectibleCount = 1;
    ladder.Events()[3].collectibleCount = 1;
    ladder.CollectAllCoglingsButOne();
    // Both rungs were found after the rebuild, so leaving one out means clearing its flag. The one
    // left is the first rung that hides a Cogling.
    EXPECT_FALSE(ladder.Events()[0].collectibleFound);
    EXPECT_TRUE(ladder.Events()[3].collectibleFound);
    EXPECT_EQ(database.getAttr("coglingState"), 1);
}
TEST_F(DailyEventTest, TheRetentionTableIsReadUpToTheFirstDelayOfZero)
{
    struct Case
    {
        const char* notifications;
        std::vector<std::pair<int, int>> table; // hours, gems
    };
    // Entries are read from key "1" upwards until one has no usable "t". In the second case "2"
    // has only gems, so its delay is 0 and "3" is never reached, valid as it is. A table without
    // "1", or one that is not an object, is empty.
    const Case cases[] = {
        {R"({"1": {"t": 4}, "2": {"t": 24, "gems": 5}})", {{4, 0}, {24, 5}}},
        {R"({"1": {"t": 4}, "2": {"gems": 5}, "3": {"t": 48, "gems": 9}})", {{4, 0}}},
        {R"({"2": {"t": 4}})", {}},
        {R"({"1": {"t": "four"}, "2": {"t": 24}})", {}},
        {R"({"1": {"t": 1000000, "gems": 3}})", {{1000000, 3}}},
        {R"([{"t": 4}])", {}},
        {R"(7)", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.notifications);
        StartWith(std::string(R"({"notifications": )") + c.notifications + "}");
        ladder.UpdateEventData(false);
        std::vector<std::pair<int, int>> table;
        for (const NotificationParams& params : ladder.GetNotificationParams())
            table.emplace_back(params.hours, params.gems);
        EXPECT_EQ(table, c.table);
        Stop();
    }
}

TEST_F(DailyEventTest, ReturningAfterARetentionDelayGrantsItsGems)
{
    const char* const table = R"({"notifications": {"1": {"t": 4}, "2": {"t": 24, "gems": 5}, "3": {"t": 48, "gems": 9},
                                                     "4": {"t": 1000000, "gems": 50}}})";
    struct Case
    {
        const char* what;
        int away;
        int gems;
    };
    // A delay counts as passed half an hour early, and the time away must exceed that mark: for 24
    // hours it is 84600 seconds, so 84601 earns 5 gems and 84600 none. A million hours are
    // 3600000000 seconds, more than a 32-bit int holds, so that mark needs a wider type.
    const Case cases[] = {
        {"just past 23.5 hours", 24 * 3600 - 1800 + 1, 5},
        {"exactly 23.5 hours", 24 * 3600 - 1800, 0},
        // Two entries qualify: the later one's gems, once.
        {"past both", 48 * 3600, 9},
        // A delay of a million hours is far in the future, not wrapped into the past.
        {"the longest int", 2147483647, 9},
        {"not away", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartWith(table);
        ladder.UpdateEventData(false);
        // The grant is measured as a difference, since the profile may start with gems.
        const int32_t before = database.GetGems();
        ladder.ProcessTimeDelta(c.away);
        EXPECT_EQ(database.GetGems() - before, c.gems);
        EXPECT_EQ(ladder.GetPendingRetentionGems(), c.gems);
        Stop();
    }

    // Away times before the table is read are held, the longest, for the first call after it.
    StartWith(table);
    // Both calls come before the rebuild that reads the table, so they can only hold their time.
    // The longer one, 48 hours, wins over the later hour.
    ladder.ProcessTimeDelta(48 * 3600);
    ladder.ProcessTimeDelta(3600);
    EXPECT_EQ(ladder.GetPendingRetentionGems(), 0);
    ladder.UpdateEventData(false);
    const int32_t before = database.GetGems();
    // 60 seconds alone would earn nothing. The held 48 hours are used in their place and pay 9
    // gems.
    ladder.ProcessTimeDelta(60);
    EXPECT_EQ(database.GetGems() - before, 9);
    // Used once: the next call sees only its own time.
    ladder.ClearPendingRetentionGems();
    ladder.ProcessTimeDelta(60);
    EXPECT_EQ(database.GetGems() - before, 9);
    EXPECT_EQ(ladder.GetPendingRetentionGems(), 0);
}
} // namespace
