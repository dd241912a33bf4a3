#include "game/run/play_game.h"

#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/marker.h"
#include "game/run/level.h"
#include "game/run/play_state_test_support.h"
#include "game/run/run_actors_test_support.h"

#include <gtest/gtest.h>

namespace
{
using RunTest::RealActors;

// The play state's fixture under a name of its own: these tests run thousands of frames each, so a
// whole-program run takes each of them as an entry of its own, beside the rest.
class HighScoreSignFixture : public PlayStateTest::PlayStateFixture
{
};

TEST_F(HighScoreSignFixture, AnEventRunOnDistancePlacesTheHighScoreSignOnceItsBestIsPassed)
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
}

// An event counting something else never shows a distance sign, however far the hero runs.
TEST_F(HighScoreSignFixture, AnEventRunOnAnotherStatisticNeverPlacesADistanceSign)
{
    game.SetEventRun(true);
    event.statistic = "maxKills";
    event.best = 30;
    ApplyEvent();
    EnterRun();
    for (int i = 0; i < 2000 && !game.GetLevel()->IsHighScoreMarkerPlaced(); ++i)
        Frame(game);
    EXPECT_FALSE(game.GetLevel()->IsHighScoreMarkerPlaced());
    EXPECT_EQ(RealActors::Count(ActorMarker), 0);
}
} // namespace
