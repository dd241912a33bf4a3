// The player database over the local provider: what a load reads, what a save writes with each
// name's merge kind, the energy's regeneration, the experience refund, the economy bonus, the cloud
// callbacks and the screens' entries, and what happens without services or with failing writes.

#include "game/economy/player_progress_test_support.h"

#include "engine/core/event.h"
#include "engine/ui/core/data_source.h"
#include "game/economy/player_cosmetics.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace
{
using EconomyTest::PlayerProgressTest;
using testing::ElementsAre;
using testing::IsEmpty;

TEST_F(PlayerProgressTest, ASaveWritesEachChangedAttributeByItsMergeKind)
{
    // Besides the four members under test, "economy" 2 and "firstLoad" 1 describe a player already
    // set up, so the load neither upgrades the economy nor marks a first start. The loaded 7
    // becomes the base from which the counter's increase is measured: 10 - 7 = 3.
    SetProfile(R"({"attributes": {"gameCount": 7, "maxDistRan": 700, "acKills2": 4, "economy": 2, "firstLoad": 1,
                                  "characterIndex": 3}}, "balances": {}})");
    StartWithClock();
    database.LoadGame();
    // The load can write members of its own, so the record starts empty here and what follows
    // comes from the save.
    writes.clear();
    EXPECT_EQ(database.getAttr("gameCount"), 7);
    // The member "time" is the energy's clock, never an attribute.
    EXPECT_EQ(database.GetAttributes().count("time"), 0u);

    struct Case
    {
        const char* name;
        int32_t value;
        const char* written;
        double cloud;
    };
    // "acKills2" is a counter by its name. Dropping from 4 to 0 as an increase would send -4,
    // which is why a zero has a rule of its own.
    const Case cases[] = {
        {"gameCount", 10, "save gameCount add 3", 10},          // a counter sends its increase
        {"maxDistRan", 900, "save maxDistRan greater 900", 900}, // a best keeps the greater
        {"characterIndex", 1, "save characterIndex newer 1", 1}, // anything else: newest wins
        {"acKills2", 0, "save acKills2 newer 0", 0},             // 0 goes out newest-wins whatever the kind
    };
    // Every value is set before the one save, so a single SaveGame has to pick the right kind for
    // each name.
    for (const Case& c : cases)
        database.setAttr(c.name, c.value);
    database.SaveGame(false);
    for (const Case& c : cases)
    {
        EXPECT_THAT(WritesOf(c.name), ElementsAre(c.written)) << c.name;
        EXPECT_EQ(Member(Save(), c.name), c.cloud) << c.name;
    }
    // A best below the cloud's is offered at each save, and the cloud keeps its own.
    for (int save = 0; save < 2; ++save)
    {
        // Emptied in each pass, so that ElementsAre sees this save's write alone. The second pass
        // sets 500 again and still expects a write: having sent 500 once must not count as being
        // in step with a cloud that holds 900.
        writes.clear();
        database.setAttr("maxDistRan", 500);
        database.SaveGame(false);
        EXPECT_THAT(WritesOf("maxDistRan"), ElementsAre("save maxDistRan greater 500"));
        EXPECT_EQ(Member(Save(), "maxDistRan"), 900);
    }
    // Back to the value the cloud holds. Left at 500, the attribute would be offered once more and
    // the check for an empty record below would fail.
    database.setAttr("maxDistRan", 900);
    // Nothing changed since: nothing goes out.
    writes.clear();
    database.SaveGame(false);
    for (const Case& c : cases)
        EXPECT_THAT(WritesOf(c.name), IsEmpty()) << c.name;

    // The store on the disk holds what was saved: a new launch loads it.
    Restart();
    // A separate database, because the old one still has the values in memory and would prove
    // nothing about the file.
    InternalDatabase next;
    next.LoadGame();
    EXPECT_EQ(next.getAttr("gameCount"), 10);
    EXPECT_EQ(next.getAttr("maxDistRan"), 900);
    EXPECT_EQ(next.getAttr("acKills2"), 0);
}

// A run makes the entries its frames may set ahead of time; until one is set, a save leaves the
// cloud's member alone, even one this device never loaded.
TEST_F(PlayerProgressTest, AReservedAttributeSavesNothingUntilItIsSet)
{
    // The cloud holds 5, but no load comes before the reservations, so the database does not know
    // of it.
    SetProfile(R"({"attributes": {"gemBagP": 5}, "balances": {}})");
    StartWithClock();
    database.ReserveAttr("gemBagP");
    database.ReserveAttr("magnetUsed");
    EXPECT_EQ(database.getAttr("gemBagP"), 0) << "nothing was loaded";
    writes.clear();
    database.SaveGame(false);
    // Both ways of saving are tried, the whole save and the single attribute, as each has to
    // respect the reserved mark.
    database.SaveAttribute("gemBagP");
    EXPECT_THAT(WritesOf("gemBagP"), IsEmpty());
    EXPECT_THAT(WritesOf("magnetUsed"), IsEmpty());
    // Had the reserved 0 been sent, it would have gone out newest-wins and wiped the 5.
    EXPECT_EQ(Member(Save(), "gemBagP"), 5);

    // A load fills a reserved entry, and reserving again keeps what is there.
    database.LoadGame();
    database.ReserveAttr("gemBagP");
    EXPECT_EQ(database.getAttr("gemBagP"), 5);

    // Setting a value ends the reservation, so this name is now written. "gemBagP" was loaded as 5
    // and not changed, so it stays out of the same save.
    database.setAttr("magnetUsed", 1);
    database.SaveGame(false);
    EXPECT_THAT(WritesOf("magnetUsed"), ElementsAre("save magnetUsed newer 1"));
    EXPECT_THAT(WritesOf("gemBagP"), IsEmpty());
}

TEST_F(PlayerProgressTest, MembersOfTheWrongTypeLoadAsDefaultsAndNothingOfThemIsSaved)
{
    // A text stands where an integer is expected, next to a good "acDeaths" that shows one bad
    // member does not stop the others from loading.
    SetProfile(R"({"attributes": {"gameCount": "seven", "economy": 2, "firstLoad": 1, "acDeaths": 3}})");
    StartWithClock();
    // The opposite mismatch, an integer in the object that holds texts, again followed by a
    // well-formed neighbour.
    Cloud()->GetUserObject(Player(), "strings")->ConditionalSetNewer("ViewedMovies", int64_t{5});
    Cloud()->GetUserObject(Player(), "strings")->ConditionalSetNewer("install_event_name", "spring");
    database.LoadGame();
    EXPECT_EQ(database.getAttr("gameCount"), 0);
    EXPECT_EQ(database.getAttr("acDeaths"), 3);
    // Looked up in the map and not through getStringAttr, which would create the missing name as
    // an empty text and spoil the check on the save below.
    EXPECT_EQ(database.GetStringAttributes().count("ViewedMovies"), 0u);
    EXPECT_EQ(database.getStringAttr("install_event_name"), "spring");
    writes.clear();
    database.SaveGame(false);
    EXPECT_THAT(WritesOf("gameCount"), IsEmpty());
    EXPECT_THAT(WritesOf("ViewedMovies"), IsEmpty());
    // The cloud's member is still the text: the default 0 read in its place was not written over
    // it.
    EXPECT_TRUE(Save()->GetValue()["gameCount"].IsString());
}

TEST_F(PlayerProgressTest, EnergyRegeneratesToTheMaximumAndBoughtEnergyAboveItStays)
{
    // Six pips make a maximum of 6000 thousandths, and 600 seconds per pip means 100 seconds bring
    // back about 167 thousandths.
    Settings::ENERGY_MAX_PIPS = 6.0f;
    Settings::ENERGY_RECOVERY_TIME = 600.0f;
    struct Case
    {
        const char* what;
        int64_t bank;
        int64_t secondsAgo; // of the saved "time"; 0 for none
        int32_t afterLoad;
        int64_t laterSeconds;
        int32_t afterUpdate;
    };
    // Second row: 1800 seconds away give three pips, 1000 + 3000 = 4000, and 300 seconds of play
    // add 500, making 4500. Third row: 60000 seconds would give 100 pips, but the sum stops at
    // 6000. In the first row 6300 is already above the maximum, so it neither grows nor is cut
    // down.
    const Case cases[] = {
        {"6.3 of 6 pips stays until spent", 6300, 1200, 6300, 600, 6300},
        {"three pips regenerate while away", 1000, 1800, 4000, 300, 4500},
        {"regeneration stops at the maximum", 1000, 60000, 6000, 6000, 6000},
        {"no saved time: nothing regenerates at load", 2000, 0, 2000, 600, 3000},
        {"the clock went back: the energy stays", 2000, -5000, 2000, 0, 2000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetProfile("{\"balances\": {\"energy\": " + std::to_string(c.bank) +
                   "}, \"attributes\": {\"economy\": 2, \"firstLoad\": 1}}");
        // The store file and the provider of the previous case go away, so that this case starts
        // from its own profile.
        std::filesystem::remove(StorePath());
        Manager().Reset();
        StartWithClock();
        // Written relative to the test's clock. The negative -5000 puts the saved time 5000
        // seconds in the future, as after a clock set back.
        if (c.secondsAgo != 0)
            Save()->ConditionalSetNewer("time", static_cast<int64_t>(clock->now) - c.secondsAgo);
        InternalDatabase energy;
        energy.LoadGame();
        EXPECT_EQ(energy.GetEnergy(), c.afterLoad);
        // What regenerated while away must be credited to the bank as well, not just to the
        // database's own copy.
        EXPECT_EQ(Bank()->GetBankValue(Player(), "energy"), c.afterLoad);
        if (c.secondsAgo != 0)
        {
            // The load moves the saved time up to now; otherwise the next load would grant the
            // same absence a second time.
            EXPECT_EQ(Member(Save(), "time"), static_cast<double>(clock->now));
        }
        // No load follows, so from here the energy can grow through UpdateEnergy alone.
        clock->now += static_cast<uint64_t>(c.laterSeconds);
        energy.UpdateEnergy();
        EXPECT_EQ(energy.GetEnergy(), c.afterUpdate);
    }

    // The clock going back during play starts again from the new time.
    InternalDatabase energy;
    // This runs on the services of the last case, whose balance of 2000 is below the maximum, so
    // there is room for the extra pip expected at the end.
    energy.LoadGame();
    const int32_t before = energy.GetEnergy();
    clock->now -= 10000;
    energy.UpdateEnergy();
    EXPECT_EQ(energy.GetEnergy(), before);
    // These 600 seconds count from the time the clock went back to. Measured from the old
    // reference, the clock would still be 9400 seconds short of it and nothing would regenerate.
    clock->now += 600;
    energy.UpdateEnergy();
    EXPECT_EQ(energy.GetEnergy(), before + 1000);
}

TEST_F(PlayerProgressTest, ARecoveryTimeOfZeroOrBelowRegeneratesNothingAndNothingOverflows)
{
    SetProfile(R"({"balances": {"energy": 1000}, "attributes": {"economy": 2, "firstLoad": 1}})");
    StartWithClock();
    Save()->ConditionalSetNewer("time", static_cast<int64_t>(clock->now) - 3600);
    // Zero and a negative time must not be used as divisors. The tiny positive one is a valid
    // time, but its rate of about 1e33 thousandths per second is far beyond an int32_t.
    const float recoveries[] = {0.0f, -600.0f, 1e-30f};
    for (float recovery : recoveries)
    {
        Settings::ENERGY_RECOVERY_TIME = recovery;
        // The maximum in thousandths does not fit an int32_t either, so a huge regeneration cannot
        // rely on a small maximum to hold it back.
        Settings::ENERGY_MAX_PIPS = 1e30f;
        InternalDatabase energy;
        energy.LoadGame();
        clock->now += 600;
        energy.UpdateEnergy();
        EXPECT_GE(energy.GetEnergy(), 0) << recovery;
        // For the tiny positive time, regeneration is allowed, so there the test asks just that
        // the energy has not wrapped below zero.
        if (recovery <= 0.0f)
        {
            EXPECT_EQ(energy.GetEnergy(), Bank()->GetBankValue(Player(), "energy")) << recovery;
        }
    }
}

TEST_F(PlayerProgressTest, ExperienceBeyondTheLastWholeLevelIsRefundedAsCoins)
{
    // The hero's 1150 pays the 1000 for level 1 and leaves 150, less than the 500 of the next
    // level. Those 150 become coins, 10 + 150 = 160, and the experience drops to 1000. The other
    // character has exactly one whole level, so nothing of it is refunded.
    SetProfile(R"({"balances": {"coins": 10, "heroXP": 1150, "otherXP": 1000},
                   "attributes": {"economy": 2, "firstLoad": 1}})");
    StartWithClock();
    PlayerCosmetics::CosmeticInfo hero;
    hero.m_id = "hero";
    hero.m_xpCurrency = "heroXP";
    PlayerCosmetics::CosmeticInfo other = hero;
    other.m_id = "other";
    other.m_xpCurrency = "otherXP";
    PlayerCosmetics::characterList = {hero, other};
    services.SetLevelCost(1, 1000);
    services.SetLevelCost(2, 500);
    for (int level = 3; level <= GameServices::c_levelCostCount; ++level)
        services.SetLevelCost(level, 100000);

    database.LoadGame();
    EXPECT_EQ(database.GetCoins(), 160);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "coins"), 160);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "heroXP"), 1000);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "otherXP"), 1000);
    EXPECT_EQ(services.GetCharacterLevel(), 2);
    // Once: the second load finds whole levels only.
    database.LoadGame();
    EXPECT_EQ(database.GetCoins(), 160);
}

TEST_F(PlayerProgressTest, TheOldEconomyGrantsItsGemsOnceAndEveryVersionBecomesTheCurrentOne)
{
    struct Case
    {
        int economy;
        int32_t gems;
        bool bonus;
    };
    // Version 1 is the one that earns the grant, 5 + 30 = 35 gems. Version 0 and the current
    // version 2 keep their 5, yet each ends stored as 2.
    for (const Case& c : {Case{1, 35, true}, Case{0, 5, false}, Case{2, 5, false}})
    {
        SCOPED_TRACE(c.economy);
        SetProfile("{\"balances\": {\"gems\": 5}, \"attributes\": {\"firstLoad\": 1, \"economy\": " +
                   std::to_string(c.economy) + "}}");
        std::filesystem::remove(StorePath());
        Manager().Reset();
        StartWithClock();
        InternalDatabase loaded;
        loaded.LoadGame();
        EXPECT_EQ(loaded.GetGems(), c.gems);
        EXPECT_EQ(loaded.IsEconomyBonusGiven(), c.bonus);
        EXPECT_EQ(Member(Save(), "economy"), 2);
        // The stored version is 2 by now, so a repeated load must find no reason to grant again;
        // the bank's balance is what shows it.
        loaded.LoadGame();
        EXPECT_EQ(Bank()->GetBankValue(Player(), "gems"), c.gems);
    }
}

TEST_F(PlayerProgressTest, TheFirstLoadOfAFreshPlayerMarksItAndSynchronises)
{
    SetProfile("{}");
    StartWithClock();
    int syncs = 0;
    struct Listener
    {
        int* count;
        void On(const Plinth::Event&) { ++*count; }
    } listener{&syncs};
    // Added before the load, because the event is sent during it.
    Plinth::EventManager::GetInstance()->AddListener("syncpoint", Plinth::EventManager::Listener(&listener, &Listener::On));
    database.LoadGame();
    // The listener lives on this test's stack while the event manager is shared, so it has to be
    // removed before the test ends. The same object and method are given again to identify it.
    Plinth::EventManager::GetInstance()->RemoveListener("syncpoint",
                                                        Plinth::EventManager::Listener(&listener, &Listener::On));
    EXPECT_EQ(Member(Save(), "firstLoad"), 1);
    EXPECT_EQ(Member(Save(), "economy"), 2);
    // A missing economy version is treated like version 0: it is brought up to 2 without the gem
    // grant.
    EXPECT_EQ(database.GetGems(), 0);
    EXPECT_EQ(syncs, 1);
}

TEST_F(PlayerProgressTest, TheCurrencyTextsOfGlobalsFollowTheBalances)
{
    SetProfile(R"({"balances": {"coins": 1234567, "gems": 1000, "energy": 4500},
                   "attributes": {"economy": 2, "firstLoad": 1}})");
    StartWithClock();
    database.LoadGame();
    // Writing through the reference refreshes no text by itself. The AddCoins after it does, which
    // is why the order matters: "CurrentGems" then shows 1000 + 5.
    database.RunGems() = 5;
    database.AddCoins(-7);
    const Json::Value& currency =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource("Globals")->GetData()["Currency"];
    EXPECT_EQ(currency["Coins"].asString(), "1,234,560");
    EXPECT_EQ(currency["Gems"].asString(), "1,000");
    EXPECT_EQ(currency["CurrentGems"].asString(), "1,005");
    // The interface gets whole pips: 4500 thousandths show as 4.
    EXPECT_EQ(currency["Energy"].asInt(), 4);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "coins"), 1234560);
}

TEST_F(PlayerProgressTest, AForeignCloudChangeReloadsTheAttributesAndThisDevicesOwnDoesNot)
{
    SetProfile(R"({"attributes": {"gameCount": 7, "economy": 2, "firstLoad": 1}})");
    StartWithClock();
    database.RegisterCloudCallback();
    database.LoadGame();
    // The load just done has reached the menu's entries too, so their counts are dropped before
    // the changes under test.
    screens.reached.clear();

    // This device's write: the unsaved local value stands.
    database.setAttr("gameCount", 50);
    database.setAttr("characterIndex", 2);
    // Saving a different attribute makes the cloud report a change from this device. If that
    // caused a reload, the unsaved 50 would fall back to the cloud's 7.
    database.SaveAttribute("characterIndex");
    EXPECT_EQ(database.getAttr("gameCount"), 50);
    EXPECT_THAT(screens.reached, IsEmpty());

    // Another device's: the cloud's value is loaded, and the menu's entries are each reached once.
    LocalCloud()->ApplyChangeFromAnotherDevice(Player(), "save", "gameCount", 42);
    // A foreign change does reload, and the cloud's 42 replaces the unsaved 50.
    EXPECT_EQ(database.getAttr("gameCount"), 42);
    const std::map<std::string, int> expected = {
        {"RefreshEventPages", 1}, {"ScrollToLatestEvent", 1}, {"UpdateRufusScreen", 1}};
    EXPECT_EQ(screens.reached, expected);

    // The menu's show logic runs only while the menu is enabled.
    screens.reached.clear();
    screens.menuEnabled = true;
    database.LoadGame();
    EXPECT_EQ(screens.reached["OnShowMainMenu"], 1);
}

TEST_F(PlayerProgressTest, ALoadInsideALoadReturnsAtOnce)
{
    SetProfile(R"({"attributes": {"economy": 2, "firstLoad": 1}})");
    StartWithClock();
    database.RegisterCloudCallback();
    int nested = 0;
    // The hook runs while the load is updating that screen, so both attempts below happen with the
    // outer load still in progress.
    screens.insideRufus = [&]()
    {
        ++nested;
        // A cloud change arriving inside the load, and the load called again.
        LocalCloud()->ApplyChangeFromAnotherDevice(Player(), "save", "gameCount", 3);
        database.LoadGame();
    };
    database.LoadGame();
    // Had either attempt started a second load, it would have reached this hook again, and so on
    // without end.
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(screens.reached["UpdateRufusScreen"], 1);
}

TEST_F(PlayerProgressTest, WithoutServicesOrWithFailingWritesNothingBreaks)
{
    // No provider at all: everything is in memory only.
    {
        InternalDatabase alone;
        alone.LoadGame();
        alone.setAttr("gameCount", 3);
        alone.SaveAttribute("gameCount");
        alone.SaveGame(true);
        alone.AddCoins(10);
        alone.UpdateEnergy();
        EXPECT_EQ(alone.getAttr("gameCount"), 3);
        // -1 is the value before any balance is read. Without a bank the 10 coins are not added to
        // it.
        EXPECT_EQ(alone.GetCoins(), -1);
        EXPECT_THAT(writes, IsEmpty());
    }
    // Writes that fail: the play goes on and the store keeps its last state.
    SetProfile(R"({"attributes": {"gameCount": 1, "economy": 2, "firstLoad": 1}, "balances": {"coins": 4}})");
    StartWithClock();
    database.LoadGame();
    // Read before the folder starts to fail, to be compared with the file at the end.
    const std::string stored = Plinth::Testing::ReadWhole(StorePath());
    Plinth::Testing::FaultyFolder& folder = UseFaultyFolder();
    folder.failOpen = true;
    database.setAttr("gameCount", 2);
    database.SaveGame(true);
    database.AddCoins(3);
    EXPECT_EQ(database.getAttr("gameCount"), 2);
    // The balance in memory still moves, 4 + 3 = 7, although the file cannot be opened for
    // writing.
    EXPECT_EQ(database.GetCoins(), 7);
    EXPECT_EQ(Plinth::Testing::ReadWhole(StorePath()), stored);
}

TEST_F(PlayerProgressTest, TheMergeKindOfANameAndTheFreeAmmunition)
{
    // "Max" shows that the prefix is matched with its letter case, and "acRideBy" that starting
    // with "ac" does not make a name a counter.
    const std::pair<const char*, int> kinds[] = {
        {"maxDistRan", 2}, {"distOnHog", 2}, {"Magnum_free_ammo_count", 2}, {"acKills3", 1}, {"acShots8", 1},
        {"tuteCoins", 1},  {"gameCount", 1}, {"gemsCreated", 1},            {"acRideBy", 0}, {"Max", 0},
        {"economy", 0},    {"", 0},
    };
    for (const auto& [name, kind] : kinds)
        EXPECT_EQ(InternalDatabase::GetVariableType(name), kind) << name;

    // Without settings the maximum is 3.
    EXPECT_EQ(database.GetFreeAmmoCount(1), 3);
    // With no settings loaded, weapon 1's uses are read from this bare suffix. Five used of three
    // would leave -2, which is raised to 0, and the increment is then refused.
    database.setAttr("_free_ammo_count", 5);
    EXPECT_EQ(database.GetFreeAmmoCount(1), 0);
    EXPECT_FALSE(database.IncrementFreeAmmoCount(1));
}
// The game's rated flag is kept as "gameRated": loaded only when the save is of this version, saved
// back with each save, and each save asks the game for its connection.
TEST_F(PlayerProgressTest, TheRatedFlagFollowsTheSaveOfThisVersionAndEachSaveChecksTheConnection)
{
    class Connecting : public EconomyTest::TestGameContext
    {
    public:
        bool CheckAndSetConnectedState() override
        {
            ++checks;
            return false;
        }
        int checks = 0;
    };
    Connecting game;
    const int version = game.GetVersionNumber();
    struct Case
    {
        int storedVersion;
        bool rated;
    };
    // Both saves hold "gameRated" 1 and differ in version alone, so the version decides whether
    // the flag is believed.
    for (const Case& c : {Case{version, true}, Case{version + 1, false}})
    {
        SCOPED_TRACE(c.storedVersion);
        SetProfile(R"({"attributes": {"economy": 2, "firstLoad": 1, "gameRated": 1, "gameVersion": )" +
                   std::to_string(c.storedVersion) + "}}");
        StartWithClock();
        // Set to the opposite of what is expected, so the load has to change it. In the second
        // case this shows the flag being cleared, not merely left alone.
        game.runCounters.lifetime.rated = !c.rated;
        database.LoadGame();
        EXPECT_EQ(game.runCounters.lifetime.rated, c.rated);
        // Counting starts here, so that checks made during the load are not taken for the save's.
        game.checks = 0;
        database.SaveGame(false);
        EXPECT_EQ(database.getAttr("gameRated"), c.rated ? 1 : 0);
        // The save stamps the running version even over a store that came from another one.
        EXPECT_EQ(database.getAttr("gameVersion"), version);
        EXPECT_EQ(game.checks, 1);
        game.runCounters.lifetime.rated = true;
        database.SaveGame(false);
        EXPECT_EQ(database.getAttr("gameRated"), 1);
        // The database keeps a pointer to the cloud service it listens to, so it lets go before
        // the manager is reset.
        database.ReleaseCloudCallback();
        Manager().Reset();
        std::filesystem::remove(StorePath());
        // Both cases share this database; without clearing, the first one's flag and version would
        // still be in memory.
        database.ClearAttributes();
    }
}

TEST_F(PlayerProgressTest, SelectingACharacterSetsTheGameLevelFromItsExperienceInTheBank)
{
    SetProfile(R"({"balances": {"heroXP": 250, "otherXP": 1000}})");
    StartProvider();
    PlayerCosmetics::CosmeticInfo hero;
    hero.m_id = "hero";
    hero.m_xpCurrency = "heroXP";
    PlayerCosmetics::CosmeticInfo other = hero;
    other.m_id = "other";
    other.m_xpCurrency = "otherXP";
    PlayerCosmetics::characterList = {hero, other};
    EconomyTest::TestGameContext game;
    GameServices& levels = game.GetServices();
    // At 100 per level, 250 experience pays for two levels and gives level 3, and 1000 pays for
    // ten and gives level 11.
    for (int level = 1; level <= GameServices::c_levelCostCount; ++level)
        levels.SetLevelCost(level, 100);

    EXPECT_EQ(3, PlayerCosmetics::SetCharacterIndex(0));
    EXPECT_EQ(3, levels.GetCharacterLevel());
    // The override sets the level from the second character without replacing the chosen one,
    // which is what lets -1 restore level 3 below.
    EXPECT_EQ(11, PlayerCosmetics::SetOverrideCharacterIndex(1));
    EXPECT_EQ(11, levels.GetCharacterLevel());
    PlayerCosmetics::SetOverrideCharacterIndex(-1);
    EXPECT_EQ(3, levels.GetCharacterLevel()) << "removing the override goes back to the saved character";
}
} // namespace
