// The legacy end screen entered in a started game: what a first visit books, and that coming back
// from the statistics books nothing again and keeps a posted network's tick.
#include "game/core/button.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/screens/legacy/end_screen.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
TEST(LegacyEndScreenVisit, AReturnFromTheStatisticsBooksNothingAgainAndKeepsTheTick)
{
    auto run = std::make_unique<ActorsTest::ActorRunHarness>();
    ASSERT_TRUE(run->IsStarted());
    GameContext& game = run->game;
    EndScreen::LoadContent();
    EndScreen::s_defaultAwardName.clear();
    EndScreen::s_toStatistics = false;
    game.runCounters.lifetime.kills = 30;
    game.runRecords.killsAtRunStart = 9;
    const int deaths = game.runRecords.deathCount;
    const int rateRuns = game.runCounters.lifetime.rateRuns;

    EndScreen screen;
    screen.Enter(game);
    EXPECT_EQ(EndScreen::m_monsterCount, 21);
    EXPECT_EQ(game.runRecords.mostKillsInRun, 21);
    EXPECT_EQ(game.runRecords.deathCount, deaths + 1);
    EXPECT_EQ(game.runCounters.lifetime.rateRuns, rateRuns + 1);
    EXPECT_EQ(game.GetButtonManager()->GetCount(), 6u) << "no achievements button on a phone";

    // Posted to one network on this visit, then off to the statistics.
    screen.m_twitFlag = true;
    EXPECT_FALSE(EndScreen::StatsCallback());
    for (int i = 0; i < 200 && game.GetRequestedState() != GameContext::StateStatistics; ++i)
    {
        screen.Update(game);
        game.GetFade().Update(16.0f);
    }
    ASSERT_EQ(game.GetRequestedState(), GameContext::StateStatistics);
    screen.Exit(game);
    EXPECT_EQ(game.GetButtonManager()->GetCount(), 0u);

    screen.Enter(game);
    EXPECT_EQ(game.runRecords.deathCount, deaths + 1);
    EXPECT_EQ(game.runCounters.lifetime.rateRuns, rateRuns + 1);
    ASSERT_NE(screen.m_twitterButton, nullptr);
    EXPECT_TRUE(screen.m_twitterButton->IsLatched());
    EXPECT_EQ(screen.m_twitterButton->GetPressedTexture().GetPtr(), EndScreen::m_twitPostedTexture.GetPtr());
    EXPECT_FALSE(screen.m_facebookButton->IsLatched());

    // Leaving for the menu ends the visit: the next entry is a new run's.
    EXPECT_FALSE(EndScreen::MainMenu());
    for (int i = 0; i < 200 && game.GetRequestedState() != GameContext::StateMainMenu; ++i)
    {
        screen.Update(game);
        game.GetFade().Update(16.0f);
    }
    EXPECT_EQ(game.GetRequestedState(), GameContext::StateMainMenu);
    EXPECT_TRUE(EndScreen::s_defaultAwardName.empty());
    EXPECT_FALSE(EndScreen::s_toStatistics);
    screen.Exit(game);
    EndScreen::UnloadContent();
    run.reset();
}
} // namespace
