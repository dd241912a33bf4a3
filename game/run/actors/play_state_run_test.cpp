// A whole run through the play state with the real actors: entered as game state 1, the hero made
// and run into the opening's gap, the death dialog once the death has resolved, no revive, the run
// booked and the main menu requested, then the state's exit.

#include "game/run/actors/actor_run_harness.h"

#include "game/core/configuration.h"
#include "game/economy/economy_test_support.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/player.h"
#include "game/run/play_game.h"

#include <gtest/gtest.h>

namespace
{
using ActorsTest::ActorRunHarness;

constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

// Flat ground, with the tuning stored as the defaults: the run's entry restores the stored
// tuning before it applies the run's settings.
ActorRunHarness::Options FlatRunOptions()
{
    ActorRunHarness::Options options;
    options.tuning = []
    {
        ActorsTest::SetFlatGroundTuning();
        ConfigurationManager::StoreDefaults();
    };
    return options;
}

void Frame(GameContext& game)
{
    game.Update(0.016f);
    game.Draw(0.016f);
}

TEST(PlayStateRun, ARunFromEntryToDeathIsBookedBankedAndLeftForTheMainMenu)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    EconomyTest::ResetSettings();
    ActorRunHarness run(FlatRunOptions());
    ASSERT_TRUE(run.IsStarted());
    // The player with a bank, once the game has started.
    EconomyTest::TestPlayer economy;
    economy.SetBalances(10, 0, 0);
    GameContext& game = run.game;

    game.SetTask(GameContext::StatePlayGame);
    Frame(game);
    Frame(game);
    ASSERT_EQ(game.GetEnteredState(), GameContext::StatePlayGame);
    Player* hero = Player::GetCurrent();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(game.GetPlayer(), hero);
    EXPECT_EQ(ActorManager::GetActor(ActorPlayer, -1, 0), hero);

    // Nobody jumps: the hero falls into the opening's gap.
    Level& level = run.GetLevel();
    int frames = 0;
    while (!level.IsDeathDialogShown() && frames++ < 3000)
    {
        if (frames == 10)
            Coin::runTotals.coins = 7;
        Frame(game);
    }
    ASSERT_TRUE(level.IsDeathDialogShown());
    EXPECT_EQ(hero->currentState, Player::StateDead);
    EXPECT_TRUE(level.IsStopped());
    EXPECT_EQ(economy.Balance("coins"), 17) << "banked once the death has resolved";

    level.OnNoRevivePressed(game);
    PlayGame& play = *Singleton<PlayGame>::instance;
    EXPECT_TRUE(play.IsRunBooked());
    EXPECT_EQ(game.runRecords.deathCount, 1);
    EXPECT_EQ(game.runRecords.deathsByCause[1], 1) << "a fall";
    for (frames = 0; frames < 200 && game.GetEnteredState() == GameContext::StatePlayGame; ++frames)
        Frame(game);
    EXPECT_EQ(game.GetEnteredState(), GameContext::StateMainMenu);
    EXPECT_EQ(game.GetPlayer(), nullptr);
    EXPECT_EQ(Player::GetCurrent(), nullptr);
    EXPECT_EQ(level.GetChunkCount(), 0u);
    EXPECT_EQ(economy.Balance("coins"), 17) << "nothing banked twice";
    EXPECT_EQ(Coin::runTotals.coins, 0);

    EconomyTest::ResetSettings();
}
TEST(PlayStateRun, YesToReviveBringsTheHeroBackImmuneAndTheRunGoesOn)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    EconomyTest::ResetSettings();
    ActorRunHarness run(FlatRunOptions());
    ASSERT_TRUE(run.IsStarted());
    // The player with a bank, once the game has started.
    EconomyTest::TestPlayer economy;
    economy.SetBalances(0, 5, 0);
    GameContext& game = run.game;
    game.SetTask(GameContext::StatePlayGame);
    Frame(game);
    Frame(game);
    Level& level = run.GetLevel();
    for (int frames = 0; !level.IsDeathDialogShown() && frames < 3000; ++frames)
        Frame(game);
    ASSERT_TRUE(level.IsDeathDialogShown());
    Player* hero = Player::GetCurrent();
    ASSERT_NE(hero, nullptr);

    ASSERT_TRUE(level.OnYesRevivePressed(game));
    EXPECT_EQ(economy.Balance("gems"), 0);
    EXPECT_EQ(level.GetReviveCount(), 1);
    EXPECT_FALSE(level.IsStopped());
    EXPECT_FLOAT_EQ(hero->immunityTimer, 3000.0f);
    EXPECT_FALSE(Player::runRecord.deathDialogRequested);
    EXPECT_EQ(level.GetReviveCost(game), 10);
    const float scroll = level.GetScrollPosition().x;
    for (int i = 0; i < 30; ++i)
        Frame(game);
    EXPECT_LT(level.GetScrollPosition().x, scroll) << "the level scrolls again";
    EXPECT_NE(hero->currentState, Player::StateDead);
    EXPECT_EQ(game.GetEnteredState(), GameContext::StatePlayGame);

    EconomyTest::ResetSettings();
}
} // namespace
