#include "game/run/play_game.h"

#include "engine/core/event.h"
#include "engine/services/ad_test_support.h"
#include "engine/services/service_manager.h"
#include "game/core/configuration.h"
#include "game/core/fullscreen_advertisement.h"
#include "game/core/settings.h"
#include "game/core/game_interfaces.h"
#include "game/core/singleton.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_economy.h"
#include "game/economy/player_cosmetics.h"
#include "game/economy/store_manager.h"
#include "game/flow/game.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/marker.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/hero.h"
#include "game/run/actors/player.h"
#include "game/run/actors/weapon.h"
#include "game/run/actors/weapon_pickup.h"
#include "game/run/level.h"
#include "game/run/level_test_support.h"
#include "game/run/play_state_test_support.h"
#include "game/run/run_actors_test_support.h"
#include "game/run/run_scores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
using PlayStateTest::PlayStateFixture;
using RunTest::RealActors;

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

// The pause screen's layers as the run sets them.
class LayerScreens : public GameScreens
{
public:
    void SetPauseScreenLayer(int layer) override { layers.push_back(layer); }
    std::vector<int> layers;
};

class ConversionStore : public StoreManager
{
public:
    void ShowConvertGemsPrompt(int kind, int amount, std::function<void()>, const std::string& placement) override
    {
        calls.push_back(std::to_string(kind) + " " + std::to_string(amount) + " " + placement);
    }
    std::vector<std::string> calls;
};

TEST_F(PlayStateFixture, TheAmmoPromptPausesTheRunBehindThePauseScreenOutsideTheControlsLesson)
{
    LayerScreens screens;
    SetGameScreens(&screens);
    ConversionStore store;
    StoreManager* priorStore = Singleton<StoreManager>::instance;
    Singleton<StoreManager>::instance = &store;
    for (const bool lesson : {false, true})
    {
        screens.layers.clear();
        store.calls.clear();
        if (lesson)
        {
            player.Database().setAttr("tutorial", 0);
            event.index = 0;
            ApplyEvent();
            game.SetEventRun(true);
        }
        EnterRun();
        EXPECT_EQ(static_cast<GameContext&>(game).InControlsTutorial(), lesson);
        // No free ammunition left and too few coins.
        for (int i = 0; i < 10; ++i)
            GameIncrementFreeAmmoCount(Hero::GetWeapon());
        EXPECT_EQ(GameFreeAmmoCount(Hero::GetWeapon()), 0);
        player.SetBalances(10, 0, 0);
        game.ClearRunPauseFlags();
        game.GetLevel()->OnBuyAmmoPressed(game);
        EXPECT_EQ(store.calls.size(), 1u) << lesson;
        EXPECT_EQ(game.IsPauseRequested(), !lesson);
        EXPECT_EQ(screens.layers, lesson ? std::vector<int>{} : std::vector<int>{4});
        game.ClearRunPauseFlags();
        game.GetLevel()->ExitLevel(game);
        LeaveRun();
    }
    Singleton<StoreManager>::instance = priorStore;
    SetGameScreens(nullptr);
}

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

// The run's end tells the menu which power-ups the run's crates could not record a use of.
class LeavingScreens : public GameScreens
{
public:
    void RunLeft(bool, int powerUpFailures) override { failures.push_back(powerUpFailures); }
    std::vector<int> failures;
};

TEST_F(PlayStateFixture, ABubbleCrateWhoseUseFailsIsToldToTheMenuAsTheRunIsLeft)
{
    LeavingScreens screens;
    SetGameScreens(&screens);
    struct Case
    {
        int bubbleUsed;
        int told;
    };
    // Three free uses: the third use leaves none, and the crate cannot record it.
    const Case cases[] = {{0, 0}, {2, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bubbleUsed);
        screens.failures.clear();
        player.Database().setAttr("bubbleUsed", c.bubbleUsed);
        EnterRun();
        auto* crate = static_cast<WeaponPickup*>(ActorManager::Create(WeaponPickup::c_actorType));
        ASSERT_NE(crate, nullptr);
        crate->content = WeaponPickup::c_contentBubble;
        const _Vector2<float> at = Hero()->GetPosition();
        crate->position = _Vector2<float>(at.x - game.GetLevel()->GetScrollPosition().x, at.y);
        Frame(game);
        ASSERT_TRUE(Hero()->HasIncredibubble());
        game.GetLevel()->ExitLevel(game);
        LeaveRun();
        EXPECT_EQ(screens.failures, std::vector<int>{c.told});
    }
    SetGameScreens(nullptr);
}

// Leaving a classic run lets go of a character chosen for one run and of the became-active flag.
TEST_F(PlayStateFixture, LeavingARunClearsTheRunsCharacterAndTheBecameActiveFlag)
{
    EnterRun();
    ASSERT_FALSE(game.IsEventRun());
    PlayerCosmetics::SetOverrideCharacterIndex(2);
    game.UnPaused();
    ASSERT_TRUE(game.HasBecomeActive());
    game.GetLevel()->ExitLevel(game);
    LeaveRun();
    EXPECT_EQ(PlayerCosmetics::GetCharacterIndex(), GameGetAttr("characterIndex"));
    EXPECT_FALSE(game.HasBecomeActive());
}

// Outside the lesson the touch halves' buttons start half seen and fade as their pulses run down,
// five a frame at most, to nothing.
TEST_F(PlayStateFixture, TheTouchButtonsFadeWithTheirPulsesOutsideTheLesson)
{
    EnterRun();
    const auto alpha = [](const char* key)
    {
        const std::string colour = Source("InGame")[key].asString();
        return std::stoi(colour.substr(colour.rfind(',') + 1));
    };
    int last = 128;
    for (int frame = 0; frame < 40; ++frame)
    {
        Frame(game);
        const int now = alpha("Tab1ButtonColour");
        EXPECT_LE(now, last) << frame;
        EXPECT_GE(now, last - 5) << frame;
        last = now;
    }
    EXPECT_LT(last, 128);
    EXPECT_GT(last, 0) << "a pulse runs down one a frame";
    EXPECT_EQ(alpha("Tab2ButtonColour"), last);
    for (int frame = 0; frame < 140; ++frame)
        Frame(game);
    EXPECT_EQ(alpha("Tab1ButtonColour"), 0);
    EXPECT_EQ(alpha("Tab2ButtonColour"), 0);
    game.GetLevel()->ExitLevel(game);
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
// The "sprint" events the runs post, by their "n".
struct SprintRecorder
{
    SprintRecorder() { Plinth::EventManager::GetInstance()->AddListener("sprint", Listener()); }
    ~SprintRecorder() { Plinth::EventManager::GetInstance()->RemoveListener("sprint", Listener()); }
    void Heard(const Plinth::Event& event) { kinds.emplace_back(event.AsString("n")._GetPtr()); }
    Plinth::EventManager::Listener Listener() { return Plinth::EventManager::Listener(this, &SprintRecorder::Heard); }
    std::vector<std::string> kinds;
};

// The full-screen calls the advertising service heard.
std::vector<std::string> FullscreenCalls()
{
    std::vector<std::string> calls;
    for (const std::string& line : Plinth::Testing::Trace())
        if (line.find("fullscreen") != std::string::npos)
            calls.push_back(line);
    return calls;
}
} // namespace

TEST_F(PlayStateFixture, EveryRunStartedPostsOneSprintOfItsKind)
{
    SprintRecorder sprints;
    EnterRun();
    SetHeroDistance(10);
    game.GetLevel()->ExitLevel(game);
    LeaveRun();
    game.SetEventRun(true);
    EnterRun();
    EXPECT_EQ(sprints.kinds, (std::vector<std::string>{"arcade", "challenge"}));
}

// With an advertising service the fifth run of 1000 or more loads a full-screen advertisement and
// the sixth shows it; a shorter run neither counts nor takes a turn.
TEST_F(PlayStateFixture, TheFifthLongRunLoadsAFullScreenAdvertisementAndTheSixthShowsIt)
{
    Settings::TRANSITION_DISTANCE = 100000.0f;
    ConfigurationManager::StoreDefaults();
    Plinth::Testing::OfferedService<Plinth::Testing::RecordingAdvertisingService> advertising(
        "Provider_TestAds", new Plinth::Testing::RecordingAdvertisingService("Provider_TestAds"));
    ASSERT_NE(GameAdvertising(), nullptr);
    Plinth::Testing::Trace().clear();
    struct Case
    {
        int distance;
        int count;
        std::vector<std::string> calls;
    };
    const std::string load = "load-fullscreen Provider_TestAds FULLSCREEN_SPACE";
    const std::string show = "show-fullscreen Provider_TestAds";
    const Case cases[] = {
        {1000, 1, {}}, {999, 1, {}}, {4000, 2, {}}, {1000, 3, {}}, {1200, 4, {}},
        {1000, 5, {load}}, {999, 5, {load}}, {1000, 0, {load, show}}, {1000, 1, {load, show}},
    };
    for (const Case& c : cases)
    {
        EnterRun();
        SetHeroDistance(c.distance);
        game.GetLevel()->ExitLevel(game);
        LeaveRun();
        EXPECT_EQ(game.runRecords.runsSinceAdvertisement, c.count) << c.distance;
        EXPECT_EQ(FullscreenCalls(), c.calls) << c.distance;
    }
}
