// The game's daily-event entries over the local provider once the ladder holds events: the
// profile's unlocks, the current event's key, statistic, goals and index, a run's score and a
// Cogling reaching the ladder, and the player database loading the ladder with itself.

#include "game/economy/daily_event_manager.h"
#include "game/economy/player_progress_test_support.h"

#include "engine/ui/core/data_source.h"
#include "game/economy/game_economy.h"

#include <gmock/gmock.h>

namespace
{
using EconomyTest::PlayerProgressTest;

// Keys sort "a1" < "a2" < "b" < "c": the ladder is not in member order.
const char* const c_settings = R"({
  "events230": {
    "c": {"name": "Third Run", "attr": "maxCoins", "bronze": 10, "silver": 20, "gold": 30},
    "a1": {"name": "Free Gems", "attr": "gemsCreated", "bronze": 5, "silver": 8, "gold": 12},
    "b": {"reward": "weapon_smg"},
    "a2": {"name": "Mind the Gap", "attr": "maxDistRan", "bronze": 100, "silver": 200, "gold": 300,
           "eventIcon": "icon_gap"}
  }
})";

class EventEntriesTest : public PlayerProgressTest
{
protected:
    void TearDown() override
    {
        EconomyInstall(nullptr, nullptr, nullptr);
        Singleton<DailyEventManager>::Destroy();
        PlayerProgressTest::TearDown();
    }
    // The provider over these settings and a profile at this highest level; the ladder made before
    // the player database loads, as the game makes it.
    DailyEventManager& StartWith(int highest)
    {
        Write("xml/online_settings.json", c_settings);
        SetProfile(R"({"highestUnlockedLevel": )" + std::to_string(highest) + "}");
        StartWithClock();
        Singleton<AerieSettingsManager>::Create()->Init();
        DailyEventManager& ladder = *Singleton<DailyEventManager>::Create();
        database.LoadGame();
        EconomyInstall(&database, Singleton<AerieSettingsManager>::instance, nullptr);
        return ladder;
    }
};

TEST_F(EventEntriesTest, TheProfilesHighestLevelIsTheLaddersOnceItHoldsEvents)
{
    // Without a ladder no level past the first is open.
    EXPECT_EQ(GameHighestUnlockedLevel(), 0);

    DailyEventManager& ladder = StartWith(1);
    ASSERT_EQ(ladder.GetEvents().size(), 4u) << "the database's load builds the ladder";
    EXPECT_EQ(GameHighestUnlockedLevel(), 1);
    EXPECT_TRUE(ladder.GetEvents()[1].locked == false);
    EXPECT_TRUE(ladder.GetEvents()[2].locked);
}

TEST_F(EventEntriesTest, TheCurrentEventAnswersTheRunsQuestions)
{
    DailyEventManager& ladder = StartWith(1);
    // Outside an event there is nothing to answer.
    EXPECT_EQ(GameEventKey(), "");
    EXPECT_EQ(GameEventTarget(3), 0);

    ladder.SetCurrentEvent("a2");
    ladder.UpdateEventData(true);
    EXPECT_EQ(GameEventKey(), DailyEventManager::GetKey("Mind the Gap"));
    EXPECT_EQ(GameEventStatistic(), "maxDistRan");
    EXPECT_EQ(GameEventIcon(), "icon_gap");
    EXPECT_EQ((std::vector<int>{GameEventTarget(1), GameEventTarget(2), GameEventTarget(3)}),
              (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(GameEventTarget(4), 0);
    EXPECT_EQ(GameCurrentEventIndex(), 1);
    EXPECT_EQ(GameMedalForScore(250), 2);
    EXPECT_EQ(GameEventBest(), 0);

    // A score at bronze unlocks the reward after the event and, through it, the next event.
    GameProcessEventScore(120);
    EXPECT_EQ(GameEventBest(), 120);
    EXPECT_FALSE(ladder.GetEvents()[2].locked);
    EXPECT_FALSE(ladder.GetEvents()[3].locked);
    EXPECT_EQ(GameHighestUnlockedLevel(), 3);

    // The run's medal rewards are booked by the event's attribute.
    GameSetAttr("maxDistRan", 210);
    GameUpdateEventRewards();
    EXPECT_EQ(GameGetAttr("currentMedal"), 2);
}

TEST_F(EventEntriesTest, ACoglingIsFoundOncePerEventAndCounted)
{
    DailyEventManager& ladder = StartWith(3);
    ladder.SetCurrentEvent("c");
    ladder.UpdateEventData(true);
    ladder.Events()[3].collectibleCount = 1;
    GameIncrementCoglingCount();
    GameIncrementCoglingCount();
    EXPECT_TRUE(ladder.GetEvents()[3].collectibleFound);
    EXPECT_EQ(ladder.GetNumCoglings(), 1);
    database.AddCoins(0);
    const Json::Value& currency =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource("Globals")->GetData()["Currency"];
    EXPECT_EQ(currency["coglings"].asString(), "1/1");
}
} // namespace
