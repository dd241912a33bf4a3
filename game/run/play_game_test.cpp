#include "game/run/play_game.h"

#include "engine/core/file_manager.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/touch_input_device.h"
#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"
#include "engine/ui/core/data_source.h"
#include "game/core/configuration.h"
#include "game/core/settings.h"
#include "game/core/game_interfaces.h"
#include "game/core/singleton.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/store_manager.h"
#include "game/flow/game.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/marker.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/player.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"
#include "game/run/level_test_support.h"
#include "game/run/run_actors_test_support.h"
#include "game/run/run_scores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

// The level's carried distance, which only environment changes move.
class LevelTestAccess
{
public:
    static void SetAccumulated(Level& level, int distance) { level.m_accumulatedDistance = distance; }
};

namespace
{
using RunTest::RealActors;

constexpr auto& Context = Plinth::Testing::SharedContext<64, 64>;

// The game over the built content with only the 2D renderer's groups made.
class TestGame : public Game
{
protected:
    void InitialiseEngine() override
    {
        const int sizes[] = {2000, 2000};
        Plinth::Simple2DSystem::GetInstance()->_Init(2, sizes);
    }
    void DestroyEngine() override { Plinth::Simple2DSystem::GetInstance()->_Destroy(); }
    void StartupFailed() override {}
};

// The player's coins and gems as the game reads them, and more of them given through the bank.
class Wallet
{
public:
    explicit Wallet(EconomyTest::TestPlayer& player) : m_player(player) {}
    static int GetBalance(const std::string& kind) { return GameGetBalance(kind == "coins" ? 0 : 1); }
    void AddBalance(const std::string& kind, int amount) { m_player.Give(kind, amount); }

private:
    EconomyTest::TestPlayer& m_player;
};

class PlayStateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        char folderTemplate[] = "/tmp/play_game_test_XXXXXX";
        const char* folder = mkdtemp(folderTemplate);
        ASSERT_NE(folder, nullptr);
        m_folder = folder;
        PlayGame::consecutiveZappyRuns = 0;
        Player::defaultWeapon = 0;

        EconomyTest::ResetSettings();
        EconomyTest::Records().clear();
        LoadProfile();
        ASSERT_TRUE(EconomyTest::LoadOnlineSettings("{}"));

        const std::string content = Plinth::Testing::BuiltContentFolder();
        game.CreateFileSystems(content.c_str(), m_folder.c_str(), nullptr);
        game.SystemInit(0, nullptr);
        game.GameInit(0, nullptr);
        ASSERT_NE(game.GetLevel(), nullptr);
        GameCoreTest::SetLevelTuning();
        Settings::TRANSITION_DISTANCE = 1000.0f;
        // The run's entry restores the stored tuning first.
        ConfigurationManager::StoreDefaults();
        for (auto& runs : game.runRecords.deathsByCause)
            runs = 0;
    }

    void TearDown() override
    {
        game.End();
        EconomyTest::ResetSettings();
        EconomyTest::Records().clear();
        FileManager::GetInstance()->ClearSystems();
        std::system(("rm -rf " + m_folder).c_str());
        Player::defaultWeapon = 0;
        Coin::runTotals = Coin::RunTotals();
        Monster::bigHeadChance = 0;
    }

    static void Frame(GameContext& game)
    {
        game.Update(0.016f);
        game.Draw(0.016f);
    }

    // The player past the tutorial (twelve rungs of the ladder open) with a thousand coins, a few
    // attributes and no event running.
    void LoadProfile()
    {
        InternalDatabase& database = player.Database();
        database.ClearAttributes();
        for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{
                 {"maxDistRanClassic", 0}, {"gameCount", 2}, {"maxStomps", 3}, {"distOnHog", 100}, {"questAttr", 42},
                 {"tutorial", Level::ControlsTutorialDone}})
            database.setAttr(name, value);
        database.SetShards(8);
        player.SetBalances(1000, 0, 0);
        event = EconomyTest::TestLadder::Event();
        ladder.Unlock(c_highestUnlocked);
    }
    // The ladder's current event made again from `event`.
    void ApplyEvent() { ladder.Start(event, c_highestUnlocked); }

    void EnterRun()
    {
        game.SetTask(GameContext::StatePlayGame);
        Frame(game);
        Frame(game);
        ASSERT_EQ(game.GetEnteredState(), GameContext::StatePlayGame);
    }

    // Frames until the level has left the run for the main menu (its fade first).
    void LeaveRun()
    {
        for (int i = 0; i < 200 && game.GetEnteredState() == GameContext::StatePlayGame; ++i)
            Frame(game);
        ASSERT_EQ(game.GetEnteredState(), GameContext::StateMainMenu);
    }

    // The run's hero, which the play state made.
    Player* Hero() { return static_cast<Player*>(game.GetPlayer()); }

    // The hero placed so that the run's distance in this environment is the given one.
    void SetHeroDistance(int distance)
    {
        ASSERT_NE(Hero(), nullptr);
        Hero()->position.x = game.GetLevel()->GetScrollPosition().x +
                             static_cast<float>(distance) * Settings::DISTANCE_DIVISOR;
    }

    // The hero has died and asks for the death dialog.
    static void RequestDeathDialog() { Player::runRecord.deathDialogRequested = true; }

    // The economy's records that name the achievement, with their values.
    std::vector<int> Achievements(const std::string& name) const
    {
        std::vector<int> values;
        const std::string prefix = "achievement " + name + " ";
        for (const std::string& line : EconomyTest::Records())
        {
            if (line.compare(0, prefix.size(), prefix) == 0)
                values.push_back(std::atoi(line.c_str() + prefix.size()));
        }
        return values;
    }

    static Json::Value Source(const char* name)
    {
        return Plinth::Lattice::DataSourceManager::GetInstance().GetSource(name)->GetData();
    }

    static constexpr int c_highestUnlocked = 12;
    // The player and the ladder, there before the game starts and after it ends.
    EconomyTest::TestPlayer player;
    EconomyTest::TestLadder ladder;
    // What the ladder's current event is made from (ApplyEvent).
    EconomyTest::TestLadder::Event event;
    // The game's start-up makes the actors' pools and its end releases them.
    TestGame game;
    std::string m_folder;
};

TEST_F(PlayStateFixture, EnterMakesTheHeroLoadsTheLevelAndFillsTheWeaponGlobals)
{
    Player::defaultWeapon = 2;
    // What the last run left of the monsters' big-head chance (the tuning adds none).
    Monster::bigHeadChance = 1;
    EnterRun();
    EXPECT_EQ(Monster::bigHeadChance, 0) << "a run starts its big-head chance again";
    const std::vector<Actor*> heroes = RealActors::OfType(ActorPlayer);
    ASSERT_EQ(heroes.size(), 1u);
    EXPECT_EQ(heroes.front(), game.GetPlayer());
    // Initialised: the current hero, armed with the run's weapon and at its full hearts.
    EXPECT_EQ(Player::GetCurrent(), Hero());
    EXPECT_EQ(Hero()->weapon.type, 2);
    EXPECT_GT(Hero()->livesCap, 0);
    EXPECT_EQ(Hero()->lives, Hero()->livesCap);
    EXPECT_GT(game.GetLevel()->GetChunkCount(), 0u);
    EXPECT_EQ(GameGetAttr("gameCount"), 3);
    const Json::Value weapon = Source("Globals")["CurrentWeapon"];
    EXPECT_EQ(weapon["AmmoIcon"].asString(), "ammo_clip.png");
    EXPECT_EQ(weapon["AmmoIconLarge"].asString(), "ammo_big_smg_02.png");
    EXPECT_EQ(weapon["AmmoCost"].asInt(), 300);
    EXPECT_EQ(weapon["AmmoName"].asString().back(), '!');
}

TEST_F(PlayStateFixture, RunCompleteReportsTheDistanceAndKillAchievements)
{
    struct Case
    {
        int distance;
        int kills;
        bool fell;
        int pin;
        int swish;
        bool cheers;
    };
    const Case cases[] = {
        {123, 0, false, 1, 0, false}, {5789, 21, false, 1, 0, true}, {120, 22, false, 0, 0, false},
        {50, 0, false, 0, 1, false},  {50, 0, true, 0, 0, false},    {51, 20, false, 0, 0, false},
    };
    Settings::TRANSITION_DISTANCE = 100000.0f;
    ConfigurationManager::StoreDefaults();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        EconomyTest::ResetSettings();
        EconomyTest::Records().clear();
        LoadProfile();
        EnterRun();
        SetHeroDistance(c.distance);
        Player::runRecord.deathCause = c.fell ? Player::DeathFall : -1;
        game.runCounters.lifetime.kills += c.kills;
        game.GetLevel()->ExitLevel(game);
        ASSERT_TRUE(Singleton<PlayGame>::instance->IsRunBooked());
        EXPECT_EQ(Singleton<PlayGame>::instance->GetRunDistance(), static_cast<uint32_t>(c.distance));
        EXPECT_EQ(Singleton<PlayGame>::instance->GetRunKills(), c.kills);
        EXPECT_EQ(Achievements("PIN_NUMBER"), std::vector<int>{c.pin});
        EXPECT_EQ(Achievements("SWISH"), std::vector<int>{c.swish});
        EXPECT_EQ(Achievements("CHEERS"), c.cheers ? std::vector<int>{21} : std::vector<int>{});
        // The monster total goes by the monsters' own name, which the achievements know.
        EXPECT_EQ(Achievements("MONSTER").size(), 1u);
        EXPECT_TRUE(Achievements("MONSTERS").empty());
        EXPECT_TRUE(game.runRecords.newClassicBest) << "every run beats the profile's best of 0";
        EXPECT_EQ(game.runRecords.bestDistance, c.distance);
        LeaveRun();
    }
    EXPECT_EQ(game.runRecords.mostKillsInRun, 22);
    EXPECT_EQ(game.runRecords.deathCount, 6);
    EXPECT_EQ(game.runRecords.totalDistance, 123 + 5789 + 120 + 50 + 50 + 51);
    // No advertising service: of the runs of 1000 or more only the count is kept.
    EXPECT_EQ(game.runRecords.runsSinceAdvertisement, 1);
}

TEST_F(PlayStateFixture, TheAdvertisementPacingCountsOnlyRunsOfAThousandOrMore)
{
    Settings::TRANSITION_DISTANCE = 100000.0f;
    ConfigurationManager::StoreDefaults();
    const int distances[] = {999, 1000, 4000, 999, 1200, 1000, 1000};
    for (int distance : distances)
    {
        EnterRun();
        SetHeroDistance(distance);
        game.GetLevel()->ExitLevel(game);
        LeaveRun();
    }
    EXPECT_EQ(game.runRecords.runsSinceAdvertisement, 5);
}

TEST_F(PlayStateFixture, TheFifthRunInARowWithTheZapperReportsZappyHappy)
{
    const int weapons[] = {4, 4, 4, 1, 4, 4, 4, 4, 4, 4};
    for (int weapon : weapons)
    {
        Player::defaultWeapon = weapon;
        EnterRun();
        game.GetLevel()->ExitLevel(game);
        LeaveRun();
    }
    // Counted again from the run after the shotgun's; the sixth in a row reports nothing more.
    EXPECT_EQ(Achievements("ZAPPY_HAPPY"), std::vector<int>{5});
    EXPECT_EQ(PlayGame::consecutiveZappyRuns, 6);
}

TEST_F(PlayStateFixture, TheDeathCountsByTheCauseTheHeroRecorded)
{
    const int causes[] = {1, 1, 0, 2, -1};
    for (int cause : causes)
    {
        EnterRun();
        Player::runRecord.deathCause = cause;
        game.GetLevel()->ExitLevel(game);
        LeaveRun();
    }
    EXPECT_EQ(game.runRecords.deathCount, 5);
    EXPECT_EQ(game.runRecords.deathsByCause[0], 2);
    EXPECT_EQ(game.runRecords.deathsByCause[1], 1);
    EXPECT_EQ(game.runRecords.deathsByCause[2], 2);
    EXPECT_EQ(Achievements("DEATH"), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(PlayStateFixture, TheScoreWeighsBigHeadsKillsCappedDistanceAndCoins)
{
    struct Case
    {
        const char* settings;
        int bigHeads;
        int kills;
        int distance;
        int carried;
        int coins;
        int expected;
    };
    const Case cases[] = {
        // The default weights: distance 1, coin, monster and big head 100.
        {"{}", 0, 0, 250, 0, 0, 250},
        {"{}", 2, 3, 10, 0, 4, 200 + 300 + 10 + 400},
        // The distance in one environment counts at most TRANSITION_DISTANCE; earlier ones add.
        {"{}", 0, 0, 1500, 0, 0, 1000},
        {"{}", 0, 0, 300, 2000, 1, 2300 + 100},
        // The online weights, each where it is a whole number.
        {R"({"scores": {"distance": 2, "coin": 5, "monster": 7, "bighead": 11}})", 1, 1, 10, 0, 1, 11 + 7 + 20 + 5},
        {R"({"scores": {"distance": "x", "coin": 1.5}})", 0, 0, 10, 0, 1, 10 + 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        ASSERT_TRUE(EconomyTest::LoadOnlineSettings(c.settings));
        EnterRun();
        game.runCounters.lifetime.bigHeadKills += c.bigHeads;
        game.runCounters.lifetime.kills += c.kills;
        Coin::runTotals.coins = c.coins;
        LevelTestAccess::SetAccumulated(*game.GetLevel(), c.carried);
        SetHeroDistance(c.distance);
        EXPECT_EQ(GetScoreThisRun(game), c.expected);
        EXPECT_EQ(GetCurrentScore(game), c.expected) << "a classic run scores its run";
        game.GetLevel()->ExitLevel(game);
        LeaveRun();
    }
}

TEST_F(PlayStateFixture, AnEventRunScoresTheValueOfItsStatistic)
{
    game.SetEventRun(true);
    EnterRun();
    game.runCounters.stomps = 7;
    game.runCounters.monstersJumped = 4;
    game.runCounters.pacifierKills = 2;
    game.runCounters.pacifierKillsRevived = 5;
    game.runCounters.kills = 9;
    game.runCounters.oneShotKillsMax = 3;
    Coin::runTotals.coins = 12;
    SetHeroDistance(40);
    struct Case
    {
        const char* statistic;
        int firstShot;
        int expected;
    };
    const Case cases[] = {
        {"maxDistRan", -1, 40}, {"maxStomps", -1, 7}, {"maxCoins", -1, 12},
        // Before the first shot the distance so far; after it, the distance of that shot.
        {"maxDistNoFire", -1, 40}, {"maxDistNoFire", 25, 25}, {"maxMonstersJumped", -1, 4},
        {"maxKillsWithPacifier", -1, 5}, {"maxKills", -1, 9}, {"maxKillsOneShot", -1, 3},
        // Not on the hog: what the attribute holds.
        {"distOnHog", -1, 100}, {"shardsCollected", -1, 8}, {"questAttr", -1, 42}, {"unknownAttr", -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.statistic);
        event.statistic = c.statistic;
        ApplyEvent();
        Player::runRecord.firstShotDistance = c.firstShot;
        if (std::string(c.statistic) == "maxDistRan")
        {
            EXPECT_EQ(GetCurrentScore(game), game.GetLevel()->GetAbsoluteDistance());
        }
        else
        {
            EXPECT_EQ(GetCurrentScore(game), c.expected);
        }
    }

    // On the hog: what the attribute holds and what has been ridden since the mount, until the hero
    // lies dead and its dying time still counts.
    event.statistic = "distOnHog";
    ApplyEvent();
    LevelTestAccess::SetAccumulated(*game.GetLevel(), 500);
    Hero()->weapon.type = WEAPON_BIKE;
    Player::runRecord.bikeStartDistance = 420;
    const int ridden = game.GetLevel()->GetAbsoluteDistance() - 420;
    ASSERT_GT(ridden, 0);
    EXPECT_EQ(GetCurrentScore(game), 100 + ridden);
    Hero()->currentState = Player::StateDead;
    Hero()->dyingTimer = 1.0f;
    EXPECT_EQ(GetCurrentScore(game), 100);
    Hero()->dyingTimer = 0.0f;
    EXPECT_EQ(GetCurrentScore(game), 100 + ridden) << "dead, its time no longer counting";
}

TEST_F(PlayStateFixture, RevivePricesComeFromTheSettingsOnlyWhenTheyAreWholeAndNotNegative)
{
    struct Case
    {
        const char* settings;
        int expected[3];
    };
    const Case cases[] = {
        {"{}", {5, 10, 20}},
        {R"({"revive": {"1": 7, "2": 0}})", {7, 0, 20}},
        {R"({"revive": {"1": -3, "2": 2.5, "3": "9"}})", {5, 10, 20}},
        {R"({"revive": [1, 2, 3]})", {5, 10, 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        ASSERT_TRUE(EconomyTest::LoadOnlineSettings(c.settings));
        EnterRun();
        Level& level = *game.GetLevel();
        for (int revive = 0; revive < 3; ++revive)
        {
            EXPECT_EQ(level.GetReviveCost(game), c.expected[revive]) << "revive " << revive + 1;
            level.DoRevive(game);
        }
        game.GetLevel()->ExitLevel(game);
        LeaveRun();
    }
}

TEST_F(PlayStateFixture, YesToReviveChargesOnlyWhatTheGemsCover)
{
    Wallet economy(player);
    EnterRun();
    Level& level = *game.GetLevel();
    Player& hero = *Hero();
    // The hero lies dead, killed by a monster, asking for the dialog.
    const auto kill = [&hero]
    {
        hero.lives = 0;
        Player::runRecord.deathCause = Player::DeathMonster;
        RequestDeathDialog();
    };
    kill();
    level.SetStopped(true);
    economy.AddBalance("gems", 4);
    EXPECT_FALSE(level.OnYesRevivePressed(game));
    EXPECT_EQ(economy.GetBalance("gems"), 4);
    EXPECT_EQ(hero.lives, 0) << "not revived";
    EXPECT_TRUE(Player::runRecord.deathDialogRequested);
    EXPECT_EQ(level.GetReviveCount(), 0);
    EXPECT_TRUE(level.IsStopped());

    economy.AddBalance("gems", 1);
    EXPECT_TRUE(level.OnYesRevivePressed(game));
    EXPECT_EQ(economy.GetBalance("gems"), 0);
    // Revived: its hearts back, its death and its request forgotten.
    EXPECT_EQ(hero.lives, hero.livesCap);
    EXPECT_FALSE(Player::runRecord.deathDialogRequested);
    EXPECT_EQ(Player::runRecord.deathCause, -1);
    EXPECT_EQ(level.GetReviveCount(), 1);
    EXPECT_FALSE(level.IsStopped());
    EXPECT_EQ(level.GetTeleportState(), 1) << "the hero comes back in the beam";
    EXPECT_TRUE(game.runCounters.revived);

    // The second costs 10: 9 gems are not enough and stay.
    kill();
    economy.AddBalance("gems", 9);
    EXPECT_FALSE(level.OnYesRevivePressed(game));
    EXPECT_EQ(economy.GetBalance("gems"), 9);
    EXPECT_EQ(hero.lives, 0) << "not revived";
    EXPECT_EQ(level.GetReviveCount(), 1);
}

// The level's calls into the end screen, recorded in order; collecting plays only when asked to.
class RecordingScreens : public GameScreens
{
public:
    void DisplayEndRunScreen() override { calls.push_back("display"); }
    void UnloadEndRunScreen() override { calls.push_back("unload"); }
    bool InvokeEndRunTrigger(const char* trigger) override
    {
        calls.push_back(trigger);
        return true;
    }
    bool PlayEndRunCollect() override
    {
        calls.push_back("collect");
        return collects;
    }
    bool collects = true;
    std::vector<std::string> calls;
};

class RecordingStore : public StoreManager
{
public:
    void ShowNotEnoughGemsPrompt(std::function<void()>) override { ++notEnoughGems; }
    int notEnoughGems = 0;
};

TEST_F(PlayStateFixture, TheDeathDialogReachesTheEndScreenAndItsPrompts)
{
    RecordingScreens screens;
    SetGameScreens(&screens);
    RecordingStore store;
    StoreManager* priorStore = Singleton<StoreManager>::instance;
    Singleton<StoreManager>::instance = &store;
    EnterRun();
    Level& level = *game.GetLevel();

    level.DisplayDeathDialog(game);
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"display"}));
    // Not enough gems: the store's prompt, and nothing else.
    EXPECT_FALSE(level.OnYesRevivePressed(game));
    EXPECT_EQ(store.notEnoughGems, 1);
    level.FireEndRunTriggers(game);
    EXPECT_EQ(screens.calls.back(), "ClassicRunEnd");

    // With coins to roll, no is the screen's collecting; a screen that cannot collect leaves at once.
    screens.calls.clear();
    Coin::runTotals.coins = 12;
    level.OnNoRevivePressed(game);
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"collect"}));
    EXPECT_FALSE(level.HasExited());
    screens.collects = false;
    level.OnNoRevivePressed(game);
    EXPECT_TRUE(level.HasExited());
    EXPECT_EQ(screens.calls.back(), "unload");

    Coin::runTotals = Coin::RunTotals();
    Singleton<StoreManager>::instance = priorStore;
    SetGameScreens(nullptr);
    LeaveRun();
}

TEST_F(PlayStateFixture, SpecialAmmunitionAddsTheModifiersOfTheHerosWeapon)
{
    // The hero's weapon modifiers after it: rounds, rate of fire, damage and flinch multipliers,
    // special ammunition and the upgrade.
    struct Case
    {
        int weapon;
        float rounds;
        float rate;
        float damage;
        float flinch;
        bool special;
        bool upgraded;
    };
    const Case cases[] = {
        {1, 1.0f, 1.0f, 1.0f, 1.0f, true, false},
        {2, 2.0f, 0.5f, 1.0f, 0.5f, false, false},
        {4, 1.5f, 1.0f, 1.5f, 1.0f, false, false},
        {6, 2.0f, 1.0f, 1.0f, 0.0f, false, true},
        {7, 1.0f, 1.0f, 1.0f, 1.0f, false, true},
        {8, 1.0f, 1.0f, 1.0f, 1.0f, false, true},
        {0, 1.0f, 1.0f, 1.0f, 1.0f, false, false},
        {3, 1.0f, 1.0f, 1.0f, 1.0f, false, false},
    };
    Player::defaultWeapon = 2;
    EnterRun();
    Player& hero = *Hero();
    const WeaponInfo runWeapon = Weapon::GetWeaponInfo(2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weapon);
        // A fresh hero's modifiers, holding the case's weapon.
        hero.Init(nullptr);
        hero.weapon.type = c.weapon;
        hero.weapon.roundCount = -1;
        game.GetLevel()->ApplySpecialAmmo(game);
        EXPECT_FLOAT_EQ(hero.roundsMultiplier, c.rounds);
        EXPECT_FLOAT_EQ(hero.rateMultiplier, c.rate);
        EXPECT_FLOAT_EQ(hero.damageMultiplier, c.damage);
        EXPECT_FLOAT_EQ(hero.flinchMultiplier, c.flinch);
        EXPECT_EQ(hero.specialAmmo, c.special);
        EXPECT_EQ(hero.upgraded, c.upgraded);
        // No other modifier moves.
        EXPECT_FLOAT_EQ(hero.shotSpeedFactor, 1.0f);
        EXPECT_FLOAT_EQ(hero.modifier6, 1.0f);
        EXPECT_FLOAT_EQ(hero.recoilMultiplier, 1.0f);
        // Then the run's weapon is given again, the modifiers applied to it.
        EXPECT_EQ(hero.weapon.type, 2);
        EXPECT_EQ(hero.weapon.roundCount,
                  static_cast<int32_t>(c.rounds * static_cast<float>(runWeapon.roundCount)));
        EXPECT_EQ(hero.weapon.damage, static_cast<int32_t>(c.damage * static_cast<float>(runWeapon.damage)));
        EXPECT_FLOAT_EQ(hero.weapon.rateOfFire, runWeapon.rateOfFire * c.rate);
        EXPECT_FLOAT_EQ(hero.weapon.flinch, runWeapon.flinch * c.flinch);
        EXPECT_TRUE(game.GetLevel()->IsSpecialAmmoApplied());
    }
}

TEST_F(PlayStateFixture, TheBestDistanceSignStandsWhereTheBestLiesInThisEnvironment)
{
    struct Case
    {
        int best;
        int carried;
        bool placed;
    };
    const Case cases[] = {
        {0, 0, false},    {50, 0, false},    {51, 0, true},      {420, 0, true},  {999, 0, true},
        // Beyond this environment, or behind it.
        {1000, 0, false}, {1500, 1000, true}, {999, 1000, false}, {2000, 1000, false},
    };
    EnterRun();
    Level& level = *game.GetLevel();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.best);
        GameSetAttr("maxDistRanClassic", c.best);
        LevelTestAccess::SetAccumulated(level, c.carried);
        const int before = RealActors::Count(ActorMarker);
        level.PlaceBestDistanceMarker(game);
        ASSERT_EQ(RealActors::Count(ActorMarker), before + (c.placed ? 1 : 0));
        if (!c.placed)
            continue;
        const Marker* marker = static_cast<const Marker*>(RealActors::OfType(ActorMarker).back());
        EXPECT_EQ(marker, level.GetMarker());
        EXPECT_FLOAT_EQ(marker->position.x,
                        Settings::DISTANCE_DIVISOR * (-8.0f + static_cast<float>(c.best % 1000) * 0.5f));
        EXPECT_FLOAT_EQ(marker->position.y, 0.0f);
        EXPECT_EQ(marker->value, c.best);
        EXPECT_TRUE(marker->isBestDistance);
    }
}

TEST_F(PlayStateFixture, ARunStartPlacesTheSignOnlyWhereItMayStand)
{
    struct Case
    {
        bool eventRun;
        const char* statistic;
        int eventBest;
        bool placed;
    };
    // A distance event is told by its statistic, whatever its key.
    const Case cases[] = {
        {false, "", -1, true},
        {true, "maxDistRan", 300, true},
        {true, "maxDistRan", 0, false},
        {true, "maxKills", 300, false},
    };
    GameSetAttr("maxDistRanClassic", 300);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.statistic);
        game.SetEventRun(c.eventRun);
        event.statistic = c.statistic;
        event.best = c.eventBest;
        ApplyEvent();
        EnterRun();
        EXPECT_EQ(game.GetLevel()->GetMarker() != nullptr, c.placed);
        game.GetLevel()->ExitLevel(game);
        LeaveRun();
    }
}

TEST_F(PlayStateFixture, AnEventRunOnDistancePlacesTheHighScoreSignOnceItsBestIsPassed)
{
    game.SetEventRun(true);
    event.statistic = "maxDistRan";
    event.best = 30;
    ApplyEvent();
    EnterRun();
    Level& level = *game.GetLevel();
    EXPECT_EQ(level.GetMarker(), nullptr) << "a best of 50 or less has no sign of its own";
    int frames = 0;
    while (!level.IsHighScoreMarkerPlaced() && frames++ < 2000)
        Frame(game);
    ASSERT_TRUE(level.IsHighScoreMarkerPlaced());
    ASSERT_EQ(RealActors::Count(ActorMarker), 1);
    const Marker* marker = static_cast<const Marker*>(RealActors::OfType(ActorMarker).front());
    EXPECT_EQ(marker, level.GetMarker());
    EXPECT_FALSE(marker->isBestDistance);
    EXPECT_GT(marker->value, 30);
    EXPECT_LE(marker->value, 32);
    const float along = Settings::DISTANCE_DIVISOR * (-8.0f + static_cast<float>(marker->value % 1000) * 0.5f);
    EXPECT_FLOAT_EQ(marker->position.x, g_logicalWindowSize.width + along);
    for (int i = 0; i < 100; ++i)
        Frame(game);
    EXPECT_EQ(RealActors::Count(ActorMarker), 1) << "placed once";
    game.GetLevel()->ExitLevel(game);
    LeaveRun();

    // An event counting something else never shows a distance sign, however far the hero runs.
    event.statistic = "maxKills";
    ApplyEvent();
    EnterRun();
    for (int i = 0; i < 2000 && !game.GetLevel()->IsHighScoreMarkerPlaced(); ++i)
        Frame(game);
    EXPECT_FALSE(game.GetLevel()->IsHighScoreMarkerPlaced());
    EXPECT_EQ(RealActors::Count(ActorMarker), 0);
}

TEST_F(PlayStateFixture, AnEventRunStartsItsStatisticAtTheEventsBestAndKeepsABetterScoreAtItsExit)
{
    struct Case
    {
        const char* statistic;
        int eventBest;
        int kills;
        int startsAt;
        int endsAt;
    };
    const Case cases[] = {
        {"maxKills", 4, 9, 4, 9},
        {"maxKills", 12, 9, 12, 12},
        {"maxKills", -1, 3, 0, 3},
    };
    game.SetEventRun(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.eventBest);
        event.statistic = c.statistic;
        event.best = c.eventBest;
        ApplyEvent();
        EnterRun();
        EXPECT_EQ(GameGetAttr(c.statistic), c.startsAt);
        EXPECT_EQ(game.runRecords.eventObjectiveStart, c.startsAt);
        game.runCounters.kills = c.kills;
        game.GetLevel()->ExitLevel(game);
        LeaveRun();
        EXPECT_EQ(GameGetAttr(c.statistic), c.endsAt);
        EXPECT_EQ(GameEventBest(), std::max(c.eventBest, c.kills)) << "the run's score reaches the ladder";
    }
    // The tutorial's coin count always starts again.
    event.statistic = "tuteCoins";
    event.best = 40;
    ApplyEvent();
    EnterRun();
    EXPECT_EQ(GameGetAttr("tuteCoins"), 0);
}

TEST_F(PlayStateFixture, TheRunIsBankedWhenTheDeathResolvesAndWhatARevivedRunAddsAtItsExit)
{
    Wallet economy(player);
    EnterRun();
    Level& level = *game.GetLevel();
    Coin::runTotals.coins = 30;
    Coin::runTotals.gems = 2;
    RequestDeathDialog();
    Actor* shot = ActorManager::Create(ActorProjectile);
    ASSERT_NE(shot, nullptr);
    shot->position = Hero()->GetPosition();
    ActorTemplate fired;
    fired.context = Weapon::GetWeaponInfoPtr(WEAPON_SMG);
    shot->Init(&fired);
    Frame(game);
    ASSERT_TRUE(ActorManager::IsValidActor(shot));
    EXPECT_FALSE(level.IsDeathDialogShown()) << "a shot still in flight holds the dialog back";
    EXPECT_EQ(economy.GetBalance("coins"), 1000);

    // The shot lands; the manager removes it in the next frame.
    shot->kill = true;
    Frame(game);
    Frame(game);
    EXPECT_TRUE(level.IsDeathDialogShown());
    EXPECT_EQ(economy.GetBalance("coins"), 1030);
    EXPECT_EQ(economy.GetBalance("gems"), 2);

    // Revived, the run collects more; it dies again and is left.
    economy.AddBalance("gems", 3);
    ASSERT_TRUE(level.OnYesRevivePressed(game));
    Coin::runTotals.coins = 45;
    RequestDeathDialog();
    Frame(game);
    EXPECT_EQ(economy.GetBalance("coins"), 1045);
    level.OnNoRevivePressed(game);
    LeaveRun();
    EXPECT_EQ(economy.GetBalance("coins"), 1045) << "nothing banked twice";
    EXPECT_EQ(economy.GetBalance("gems"), 0);
    EXPECT_EQ(Coin::runTotals.coins, 0) << "the run's coins start again";
    EXPECT_EQ(Coin::runTotals.gems, 0);
}

TEST_F(PlayStateFixture, ACoinCollectedAfterTheDeathIsBankedAtTheExit)
{
    Wallet economy(player);
    EnterRun();
    Coin::runTotals.coins = 10;
    RequestDeathDialog();
    Frame(game);
    EXPECT_EQ(economy.GetBalance("coins"), 1010);
    // A coin rising into the counter as the hero dies lands after the dialog.
    Coin::runTotals.coins = 11;
    game.GetLevel()->OnNoRevivePressed(game);
    LeaveRun();
    EXPECT_EQ(economy.GetBalance("coins"), 1011);
}

TEST_F(PlayStateFixture, QuittingFromThePauseMenuBanksAtTheExitWithoutBookingTheRun)
{
    Wallet economy(player);
    EnterRun();
    ASSERT_GT(RealActors::Count(-1), 0);
    Coin::runTotals.coins = 25;
    game.OnTogglePauseGame();
    Frame(game);
    ASSERT_TRUE(game.IsPaused());
    game.QuitGame();
    for (int i = 0; i < 200 && game.GetEnteredState() == GameContext::StatePlayGame; ++i)
        Frame(game);
    ASSERT_EQ(game.GetEnteredState(), GameContext::StateMainMenu);
    EXPECT_EQ(economy.GetBalance("coins"), 1025);
    EXPECT_TRUE(Achievements("PIN_NUMBER").empty()) << "a quit run is not booked";
    EXPECT_EQ(game.GetPlayer(), nullptr);
    EXPECT_EQ(RealActors::Count(-1), 0) << "the run's actors, the hero with them, are cleared";
}

TEST_F(PlayStateFixture, ARestartFromThePauseMenuBooksAndBanksNothing)
{
    Wallet economy(player);
    EnterRun();
    // Marked, so that a hero kept from this run would show; a new one is made and initialised.
    Hero()->upgraded = true;
    Coin::runTotals.coins = 25;
    game.OnTogglePauseGame();
    Frame(game);
    ASSERT_TRUE(game.IsPaused());
    game.SetPauseStep(GameContext::PauseStartRestart);
    for (int i = 0; i < 50 && game.IsPaused(); ++i)
        Frame(game);
    ASSERT_FALSE(game.IsPaused());
    EXPECT_EQ(game.GetEnteredState(), GameContext::StatePlayGame);
    ASSERT_NE(Hero(), nullptr);
    EXPECT_EQ(RealActors::OfType(ActorPlayer), std::vector<Actor*>{game.GetPlayer()});
    EXPECT_EQ(Player::GetCurrent(), Hero());
    EXPECT_FALSE(Hero()->upgraded) << "a new hero for the new run";
    EXPECT_EQ(economy.GetBalance("coins"), 1000);
    EXPECT_EQ(game.runRecords.deathCount, 0);
    EXPECT_TRUE(Achievements("PIN_NUMBER").empty());
    EXPECT_TRUE(EconomyTest::Records().end() ==
                std::find(EconomyTest::Records().begin(), EconomyTest::Records().end(), "save game 1"));
}

TEST_F(PlayStateFixture, TheDeathDialogOffersWhatIsLeftToTheBestAndStoresANewBestAtOnce)
{
    struct Case
    {
        int best;
        int distance;
        bool newBest;
        int remaining;
    };
    const Case cases[] = {
        {500, 200, false, 300},
        {500, 700, true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        GameSetAttr("maxDistRanClassic", c.best);
        EnterRun();
        SetHeroDistance(c.distance);
        RequestDeathDialog();
        Frame(game);
        ASSERT_TRUE(game.GetLevel()->IsDeathDialogShown());
        const int score = GetCurrentScore(game);
        const Json::Value info = Source("DailyEvent")["MedalsInfo"];
        EXPECT_EQ(info["CurrentScore"].asInt(), score);
        EXPECT_EQ(game.GetLevel()->IsNewBest(), c.newBest);
        EXPECT_EQ(GameGetAttr("maxDistRanClassic"), c.newBest ? score : c.best);
        EXPECT_EQ(info["BestScore"].asInt(), c.newBest ? score : c.best);
        const Json::Value dialog = Source("InGame");
        EXPECT_EQ(dialog["endColor"].asString(), "111,101, 41, 255");
        EXPECT_EQ(dialog["endHighScoreEnabled"].asBool(), !c.newBest);
        EXPECT_EQ(dialog["endEpicHighScoreEnabled"].asBool(), c.newBest);
        EXPECT_EQ(dialog["endMedalEnabled"].asBool(), false);
        if (!c.newBest)
        {
            EXPECT_EQ(dialog["endScoreRemaining"].asInt(), c.best - score);
        }
        EXPECT_EQ(dialog["endText1"].asString(), c.newBest ? "KEEP GOING TO SET AN" : "");
        game.GetLevel()->OnNoRevivePressed(game);
        LeaveRun();
    }
}

TEST_F(PlayStateFixture, AnEventRunsDeathDialogAimsAtTheNextMedal)
{
    struct Case
    {
        int eventBest;
        int score;
        const char* icon;
        int remaining;
        bool medalEnabled;
        bool epic;
    };
    event.targets[0] = 100;
    event.targets[1] = 200;
    event.targets[2] = 300;
    const Case cases[] = {
        {50, 40, "medal_bronze.png", 60, true, false},
        {150, 40, "medal_silver.png", 160, true, false},
        {50, 250, "medal_gold.png", 50, true, false},
        {400, 350, "", 50, false, false},
        {400, 450, "", 0, false, true},
    };
    game.SetEventRun(true);
    event.statistic = "maxKills";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.score);
        event.best = c.eventBest;
        ApplyEvent();
        EnterRun();
        game.runCounters.kills = c.score;
        game.GetLevel()->ConfigureReviveDialog(game);
        const Json::Value dialog = Source("InGame");
        EXPECT_EQ(dialog["endColor"].asString(), "77,28,93,255");
        EXPECT_EQ(dialog["endMedalEnabled"].asBool(), c.medalEnabled);
        EXPECT_EQ(dialog["endEpicHighScoreEnabled"].asBool(), c.epic);
        if (c.medalEnabled)
        {
            EXPECT_EQ(dialog["endMedalIcon"].asString(), c.icon);
        }
        if (!c.epic)
        {
            EXPECT_EQ(dialog["endScoreRemaining"].asInt(), c.remaining);
        }
        game.GetLevel()->ExitLevel(game);
        LeaveRun();
    }
}

TEST_F(PlayStateFixture, AnEventRunsEndScreenDataShowsTheMedalsOfTheRunTheBestAndTheNext)
{
    struct Case
    {
        // "Free Gems" is the free-gems event, "FrGe".
        const char* name;
        int eventBest;
        int score;
        int bestScore;
        int nextScore;
        bool showCurrent;
        bool showNext;
        int awarded;
        const char* bestTexture;
        const char* nextTexture;
        const char* hdMedal;
        const char* medalTexture;
        const char* currentColour;
        const char* bestColour;
        int gold;
    };
    event.targets[0] = 100;
    event.targets[1] = 200;
    event.targets[2] = 300;
    const Case cases[] = {
        {"Kill Count", 50, 40, 50, 100, false, true, 0, "", "medal_bronze.png", nullptr, nullptr, "0,0,0,255",
         "0,0,0,255", 300},
        {"Kill Count", 50, 150, 150, 200, true, true, 1, "medal_bronze.png", "medal_silver.png", "medal_bronze_HD.png",
         nullptr, "205,133,63,255", "205,133,63,255", 300},
        {"Kill Count", 350, 250, 350, 0, true, false, 0, "medal_gold.png", "", "medal_silver_HD.png", nullptr,
         "192,192,192,255", "225,215,0,255", 300},
        // An event without medals shows the free gems instead.
        {"Free Gems", 50, 150, 150, 200, false, false, 1, "medal_bronze.png", "medal_silver.png", nullptr,
         "icon_event_free-gems.png", "205,133,63,255", "205,133,63,255", 300},
        // Under a gold goal of 0 no score earns a medal, though it passes bronze and silver.
        {"Kill Count", 50, 250, 250, 0, true, false, 0, "", "medal_bronze.png", nullptr, nullptr, "0,0,0,255",
         "0,0,0,255", 0},
    };
    game.SetEventRun(true);
    event.statistic = "maxKills";
    ApplyEvent();
    EnterRun();
    Level& level = *game.GetLevel();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.score));
        event.name = c.name;
        event.best = c.eventBest;
        event.targets[2] = c.gold;
        ApplyEvent();
        game.runCounters.kills = c.score;
        level.UpdateDataSources(game);
        const Json::Value info = Source("DailyEvent")["MedalsInfo"];
        EXPECT_EQ(info["CurrentScore"].asInt(), c.score);
        EXPECT_EQ(info["BestScore"].asInt(), c.bestScore);
        EXPECT_EQ(info["NextScore"].asInt(), c.nextScore);
        EXPECT_EQ(info["ShowCurrentMedal"].asBool(), c.showCurrent);
        EXPECT_EQ(info["ShowNextMedal"].asBool(), c.showNext);
        EXPECT_EQ(info["MedalAwarded"].asInt(), c.awarded);
        EXPECT_EQ(info["MedalNotAwarded"].asBool(), c.awarded == 0);
        EXPECT_EQ(level.IsMedalAwarded(), c.awarded != 0);
        EXPECT_EQ(info["BestMedalTexture"].asString(), c.bestTexture);
        EXPECT_EQ(info["NextMedalTexture"].asString(), c.nextTexture);
        EXPECT_EQ(info["CurrentMedalColour"].asString(), c.currentColour);
        EXPECT_EQ(info["BestMedalColour"].asString(), c.bestColour);
        EXPECT_EQ(info.isMember("HDMedal"), c.hdMedal != nullptr);
        if (c.hdMedal != nullptr)
        {
            EXPECT_EQ(info["HDMedal"].asString(), c.hdMedal);
        }
        EXPECT_EQ(info.isMember("MedalTexture"), c.medalTexture != nullptr);
        if (c.medalTexture != nullptr)
        {
            EXPECT_EQ(info["MedalTexture"].asString(), c.medalTexture);
        }
    }
}
} // namespace

namespace
{
// The screens' part in a controls tutorial: the HUD's update switch, last set first.
class TutorialScreens : public GameScreens
{
public:
    void SetHUDUpdateEnabled(bool enabled) override { hudUpdates.push_back(enabled); }
    std::vector<bool> hudUpdates;
};

class ControlsTutorialFixture : public PlayStateFixture
{
protected:
    void SetUp() override
    {
        PlayStateFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_alternate = Settings::ALTERNATE_CONTROLS;
        Settings::ALTERNATE_CONTROLS = 0.0f;
        // The engine the test game leaves out: the input map, with the slots bound to it again and
        // a new touch taking slot 0.
        Plinth::InputManager* input = Plinth::InputManager::GetInstance();
        input->Init(0);
        ASSERT_TRUE(input->LoadConfigFile("xml/Input.txt"));
        Plinth::TouchInputDevice::_SetRotatingStartSlot(1);
        for (int i = 0; i < GameContext::TouchSlotCount; ++i)
            game.m_touches[i].Init(i);
        event.index = 0;
        ApplyEvent();
        game.SetEventRun(true);
        GameSetAttr("tutorial", 0);
    }
    void TearDown() override
    {
        Settings::ALTERNATE_CONTROLS = m_alternate;
        PlayStateFixture::TearDown();
        Plinth::InputManager::GetInstance()->Destroy();
    }

    // A finger on the left third (jump) or the right third (fire) for a number of frames.
    void Tap(bool fire, int frames)
    {
        const float x = fire ? 0.9f : 0.1f;
        Plinth::TouchInputDevice::GetInstance()->TouchEventRecieved(m_nextFinger, true, x, 0.5f, 0.0f);
        for (int i = 0; i < frames; ++i)
            Frame(game);
        Plinth::TouchInputDevice::GetInstance()->TouchEventRecieved(m_nextFinger, false, x, 0.5f, 0.0f);
        Frame(game);
        Frame(game);
        ++m_nextFinger;
    }
    static bool Teaching(const char* half) { return Source("InGame")[half].asBool(); }

    float m_alternate = 0.0f;
    uint64_t m_nextFinger = 1;
};

TEST_F(ControlsTutorialFixture, EachHalfTeachesUntilItIsUsedAndBothTogetherFinishTheTutorial)
{
    struct Case
    {
        const char* what;
        bool fireFirst;
    };
    for (const Case& c : {Case{"jump, then fire", false}, Case{"fire, then jump", true}})
    {
        SCOPED_TRACE(c.what);
        GameSetAttr("tutorial", 0);
        EnterRun();
        Level& level = *game.GetLevel();
        ASSERT_TRUE(level.IsTutorial());
        for (int i = 0; i < 30; ++i)
            Frame(game);
        // Tab1 is the jump's half under the classic controls, Tab2 the fire's.
        EXPECT_TRUE(Teaching("Tab1TutorialEnabled"));
        EXPECT_TRUE(Teaching("Tab2TutorialEnabled"));

        Tap(c.fireFirst, 3);
        EXPECT_EQ(Teaching("Tab1TutorialEnabled"), c.fireFirst);
        EXPECT_EQ(Teaching("Tab2TutorialEnabled"), !c.fireFirst);
        EXPECT_TRUE(level.IsTutorial()) << "one half is not the lesson";
        EXPECT_EQ(GameGetAttr("tutorial"), 0);
        EXPECT_EQ(level.GetAbsoluteDistance(), 0);

        Tap(!c.fireFirst, 3);
        EXPECT_FALSE(Teaching("Tab1TutorialEnabled"));
        EXPECT_FALSE(Teaching("Tab2TutorialEnabled"));
        EXPECT_FALSE(level.IsTutorial());
        EXPECT_EQ(GameGetAttr("tutorial"), Level::ControlsTutorialDone);
        // The run is an ordinary one from here: its distance counts, and a restart stays one.
        for (int i = 0; i < 60; ++i)
            Frame(game);
        EXPECT_GT(level.GetAbsoluteDistance(), 0);
        level.Unload();
        level.Load(game, -1);
        EXPECT_FALSE(level.IsTutorial());
        game.SetTask(GameContext::StateMainMenu);
        Frame(game);
        Frame(game);
    }
}

TEST_F(ControlsTutorialFixture, ResumingTheTutorialShiftsTheViewAndAPurchasePausesOnlyAfterIt)
{
    struct Case
    {
        const char* what;
        int tutorialStage;
        bool tutorial;
        float offsetY;
        bool pausedByLock;
    };
    const Case cases[] = {
        {"the controls tutorial", 0, true, 64.0f, false},
        {"the first event after the lesson", 4, false, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TutorialScreens screens;
        SetGameScreens(&screens);
        GameSetAttr("tutorial", c.tutorialStage);
        EnterRun();
        ASSERT_EQ(game.GetLevel()->IsTutorial(), c.tutorial);

        game.PauseInit();
        EXPECT_FLOAT_EQ(game.m_screenOffset.y, 0.0f);
        screens.hudUpdates.clear();
        game.PauseDeinit();
        EXPECT_FLOAT_EQ(game.m_screenOffset.x, 0.0f);
        EXPECT_FLOAT_EQ(game.m_screenOffset.y, c.offsetY);
        EXPECT_EQ(screens.hudUpdates, c.tutorial ? std::vector<bool>{false} : std::vector<bool>{});

        game.ClearRunPauseFlags();
        game.LockUserInput(1u);
        EXPECT_EQ(game.IsPauseRequested(), c.pausedByLock);
        EXPECT_TRUE(game.IsInputLocked());
        game.UnlockUserInput(1u);
        game.ClearRunPauseFlags();
        game.m_screenOffset = _Vector2<float>(0.0f, 0.0f);
        game.SetTask(GameContext::StateMainMenu);
        Frame(game);
        Frame(game);
        SetGameScreens(nullptr);
    }
}

// Leaving a paused lesson for the menu resumes it on the way out, as any quit does; the next run
// is not the lesson's and starts with its view where it belongs.
TEST_F(ControlsTutorialFixture, AQuitFromAPausedLessonLeavesTheNextRunsViewAlone)
{
    EnterRun();
    ASSERT_TRUE(game.GetLevel()->IsTutorial());
    game.PauseInit();
    game.PauseDeinit();
    ASSERT_FLOAT_EQ(game.m_screenOffset.y, 64.0f);
    game.SetTask(GameContext::StateMainMenu);
    for (int i = 0; i < 300 && game.GetEnteredState() != GameContext::StateMainMenu; ++i)
        Frame(game);
    game.SetEventRun(false);
    EnterRun();
    EXPECT_FALSE(game.GetLevel()->IsTutorial());
    EXPECT_FLOAT_EQ(game.m_screenOffset.y, 0.0f);
}

// Tutorial runs played with a player's random touches from a seed (taps on either third at uneven
// beats, held for uneven times) and paused and resumed now and then: each run finishes its lesson
// once, keeps its distance at 0 until then, resumes with the view shifted only while the lesson
// lasts, and goes on as an ordinary run after it.
TEST_F(ControlsTutorialFixture, SeededTutorialRunsFinishTheirLessonOnceAndPlayOn)
{
    constexpr int c_frames = 900;
    int resumes = 0;
    int resumesInTheLesson = 0;
    for (uint32_t seed : {1u, 7u, 42u, 2024u})
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        GameSetAttr("tutorial", 0);
        EnterRun();
        Level& level = *game.GetLevel();
        ASSERT_TRUE(level.IsTutorial());
        static const int holds[] = {3, 6, 12, 18};
        int nextTouch = 9 + static_cast<int>(random() % 28);
        int release = -1;
        bool fireHeld = false;
        int pauseAt = 60 + static_cast<int>(random() % 120);
        int finishedAt = -1;
        for (int frame = 0; frame < c_frames && game.GetEnteredState() == GameContext::StatePlayGame; ++frame)
        {
            const float x = fireHeld ? 0.9f : 0.1f;
            if (frame == release)
            {
                Plinth::TouchInputDevice::GetInstance()->TouchEventRecieved(m_nextFinger++, false, x, 0.5f, 0.0f);
                release = -1;
            }
            if (release < 0 && frame >= nextTouch)
            {
                fireHeld = random() % 5 >= 3;
                Plinth::TouchInputDevice::GetInstance()->TouchEventRecieved(m_nextFinger, true, fireHeld ? 0.9f : 0.1f,
                                                                            0.5f, 0.0f);
                release = frame + holds[random() % 4];
                nextTouch = release + 9 + static_cast<int>(random() % 28);
            }
            const bool wasPaused = game.IsPaused();
            if (frame == pauseAt || (wasPaused && frame == pauseAt + 20))
                game.RequestPause();
            Frame(game);
            if (wasPaused && !game.IsPaused())
            {
                EXPECT_FLOAT_EQ(game.m_screenOffset.y, level.IsTutorial() ? 64.0f : 0.0f) << frame;
                ++resumes;
                resumesInTheLesson += level.IsTutorial() ? 1 : 0;
                pauseAt = frame + 60 + static_cast<int>(random() % 240);
            }
            if (finishedAt < 0 && !level.IsTutorial())
            {
                finishedAt = frame;
                EXPECT_EQ(GameGetAttr("tutorial"), Level::ControlsTutorialDone);
            }
            if (finishedAt < 0)
                ASSERT_EQ(level.GetAbsoluteDistance(), 0) << frame;
            else
                ASSERT_FALSE(level.IsTutorial()) << "the lesson is over for the rest of the run, frame " << frame;
        }
        ASSERT_GE(finishedAt, 0) << "both halves were used";
        EXPECT_FALSE(Teaching("Tab1TutorialEnabled"));
        EXPECT_FALSE(Teaching("Tab2TutorialEnabled"));
        game.ClearRunPauseFlags();
        game.m_screenOffset = _Vector2<float>(0.0f, 0.0f);
        game.SetTask(GameContext::StateMainMenu);
        for (int i = 0; i < 300 && (game.GetEnteredState() != GameContext::StateMainMenu || game.GetFade().IsRunning()); ++i)
            Frame(game);
        ASSERT_EQ(game.GetEnteredState(), GameContext::StateMainMenu);
    }
    // The seeds resume both inside the lesson and after it.
    EXPECT_GT(resumesInTheLesson, 0);
    EXPECT_GT(resumes, resumesInTheLesson);
}
} // namespace
