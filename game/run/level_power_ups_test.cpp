// The run's power-up list over the real economy: the ban list the current event and the player's
// progress choose, matched in any letter case, and the power-ups the economy no longer offers.

#include "game/run/level.h"

#include "game/core/singleton.h"
#include "game/economy/daily_event_test_support.h"
#include "game/economy/game_economy.h"
#include "game/economy/power_up_manager.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using testing::ElementsAreArray;

// Eight rungs, so that the eighth unlocked puts the player past the tutorial's power-up lock.
// "ev01" bans by both lists, "ev02" holds lists of the wrong shape, "ev03" none.
std::string Settings(const char* commonTutorialList)
{
    std::string events = R"("ev01": {"name": "a", "attr": "maxDistRan", "bronze": 1, "silver": 2, "gold": 3,
                                      "BanList": ["MAGNET"], "TutorialBanList": ["bubble"]},
                           "ev02": {"name": "b", "attr": "maxDistRan", "bronze": 1, "silver": 2, "gold": 3,
                                    "BanList": "magnet", "TutorialBanList": {"0": "bubble"}},
                           "ev03": {"name": "c", "attr": "maxDistRan", "bronze": 1, "silver": 2, "gold": 3})";
    for (int i = 4; i <= 8; ++i)
        events += ", \"ev0" + std::to_string(i) +
                  R"(": {"name": "n", "attr": "maxDistRan", "bronze": 1, "silver": 2, "gold": 3})";
    return std::string(R"({"events230": {)") + events + R"(}, "event": {"TutorialBanList": )" + commonTutorialList +
           "}}";
}

class LevelPowerUpsTest : public EconomyTest::DailyEventScreenTest
{
protected:
    void TearDown() override
    {
        Singleton<DailyEventManager>::instance = nullptr;
        Singleton<PowerUpManager>::Destroy();
        DailyEventScreenTest::TearDown();
    }
};

TEST_F(LevelPowerUpsTest, TheEventAndTheProgressChooseTheBanListAndSpentPowerUpsLeaveIt)
{
    struct Case
    {
        const char* what;
        const char* event; // "" outside an event
        bool unlocked;
        const char* common;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {"the event's ban list, in any case", "ev01", true, R"(["magnet", "bubble"])", {"bubble"}},
        {"the event's tutorial list", "ev01", false, R"(["magnet", "bubble"])", {"magnet"}},
        {"the common tutorial list for an event's of the wrong shape", "ev02", false, R"(["Magnet"])", {"bubble"}},
        {"the common tutorial list for an event without one", "ev03", false, R"(["BUBBLE"])", {"magnet"}},
        {"the common tutorial list outside an event", "", false, R"(["magnet", "bubble"])", {}},
        {"no fall-back for the ban list", "ev02", true, R"(["magnet", "bubble"])", {"magnet", "bubble"}},
        {"no list at all", "ev03", true, R"(["magnet", "bubble"])", {"magnet", "bubble"}},
        {"a common list of the wrong shape", "ev03", false, R"("magnet")", {"magnet", "bubble"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, int>> progress;
        if (c.unlocked)
            progress.emplace_back("ev08.l", 1);
        StartWith(Settings(c.common), progress);
        Singleton<DailyEventManager>::instance = &ladder;
        ladder.SetCurrentEvent(c.event);
        ASSERT_EQ(GameHighestUnlockedLevel() > 6, c.unlocked);
        Level level;
        level.UpdatePowerUpList("None");
        EXPECT_THAT(level.GetPowerUpList(), ElementsAreArray(c.offered));

        // A power-up the economy no longer offers (its free uses spent) leaves the list at the
        // next rebuild, whatever the bans.
        for (int i = 0; i < 3; ++i)
            GameUsePowerUp(POWERUP_INCREDIBUBBLE);
        level.UpdatePowerUpList("None");
        std::vector<std::string> left = c.offered;
        left.erase(std::remove(left.begin(), left.end(), "bubble"), left.end());
        EXPECT_THAT(level.GetPowerUpList(), ElementsAreArray(left));
        // A name handed back by a placed crate leaves it until the next rebuild.
        level.UpdatePowerUpList("magnet");
        EXPECT_THAT(level.GetPowerUpList(), testing::Not(testing::Contains("magnet")));
        Singleton<DailyEventManager>::instance = nullptr;
        Stop();
    }
}
} // namespace
