// The shipped event ladder, read by the manager from the built online settings: it holds what the
// game needs of it, and every image and text its screens and notifications name is in the built
// content (the events sheet and the English string table).

#include "game/economy/daily_event_test_support.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_table.h"
#include "game/core/sprite_frame_cache.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <set>

namespace
{
class DailyEventsContent : public EconomyTest::DailyEventScreenTest
{
protected:
    void SetUp() override
    {
        DailyEventScreenTest::SetUp();
        const std::filesystem::path content(GRAVE_RUNNER_CONTENT_DIR);
        std::ifstream in(content / "xml/online_settings.json");
        ASSERT_TRUE(in) << "no built content in " << GRAVE_RUNNER_CONTENT_DIR;
        m_settings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

        m_files = new Plinth::FileSystem_Direct();
        m_files->Initialise((content.string() + "/").c_str(), true);
        FileManager::GetInstance()->AddSystem(m_files, 0x7E00u, 5);
        m_strings.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
        ASSERT_TRUE(
            m_table.Load("StringTables/translations.str", Plinth::IFileSystemReference{&m_strings, 0}, "en", "en"));
        services.SetStringTable(&m_table);
    }
    void TearDown() override
    {
        services.SetStringTable(nullptr);
        FileManager::GetInstance()->RemoveSystem(m_files);
        DailyEventScreenTest::TearDown();
    }

    std::string m_settings;
    Plinth::FileSystem_Direct* m_files = nullptr;
    Plinth::FileSystem_Direct m_strings;
    Plinth::StringTable m_table;
};

TEST_F(DailyEventsContent, TheLadderHoldsWhatTheGameNeeds)
{
    StartWith(m_settings, {});
    const std::vector<DailyEvent>& events = ladder.GetEvents();
    EXPECT_GE(events.size(), 12u);
    std::set<std::string> rewards;
    std::set<std::string> names;
    bool forcesWeapon = false;
    bool tracksBombs = false;
    for (const DailyEvent& entry : events)
    {
        if (entry.IsRewardEntry())
        {
            rewards.insert(entry.reward);
            continue;
        }
        names.insert(entry.name);
        forcesWeapon |= entry.forceWeapon != -1;
        tracksBombs |= entry.tracksBombs;
        // Goals that climb: a medal is never easier than the one below it.
        EXPECT_GT(entry.bronzeGoal, 0) << entry.key;
        EXPECT_LT(entry.bronzeGoal, entry.silverGoal) << entry.key;
        EXPECT_LT(entry.silverGoal, entry.goldGoal) << entry.key;
        EXPECT_FALSE(entry.attr.empty()) << entry.key;
    }
    EXPECT_THAT(rewards, testing::IsSupersetOf({"weapon_smg", "weapon_mrzappy", "weapon_thepacifier", "weapon_rpg",
                                                "perkArmour"}));
    EXPECT_THAT(names, testing::IsSupersetOf({"Free Gems", DailyEventManager::TIE_IN_EVENT_NAME}));
    EXPECT_TRUE(forcesWeapon);
    EXPECT_TRUE(tracksBombs);
    // A prize passes its unlock to the one rung after it: prizes sit between events, never first or
    // two in a row.
    EXPECT_FALSE(events.front().IsRewardEntry());
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_FALSE(events[i].IsRewardEntry() && events[i - 1].IsRewardEntry()) << events[i].key;

    EXPECT_FALSE(ladder.GetNotificationParams().empty());
    for (const NotificationParams& params : ladder.GetNotificationParams())
        EXPECT_GT(params.hours, 0);
}

TEST_F(DailyEventsContent, EveryImageTheScreensNameIsInTheEventsSheet)
{
    StartWith(m_settings, {});
    std::set<std::string> images = {"medal_bronze.png", "medal_silver.png", "medal_gold.png",
                                    "profile_torso_harrowby", "icon_event_classic-sprint.png",
                                    "icon_event_free-gems.png"};
    for (const char* unit : {"maxDistRan", "maxHighFives", "shardsCollected", "tuteCoins", "maxKills"})
    {
        DailyEvent entry;
        entry.attr = unit;
        images.insert(DailyEventManager::GetEventIcon(&entry));
        entry.tracksBombs = true;
        images.insert(DailyEventManager::GetEventIcon(&entry));
    }
    ASSERT_EQ(images.size(), 12u); // the medals, the torso, two badges and the six score units

    // The badges the game gives events by name or key whatever their settings say.
    for (const char* name : {"GameHunter2", "first sprint", "get coins", "kill monsters", "classic sprint", "Free Gems",
                             "Weapons Test", DailyEventManager::TIE_IN_EVENT_NAME})
        images.insert(DailyEventManager::GetBadgeIconForEvent(name));
    for (const char* badge : {"icon_event_zestrel1.png", "icon_event_zestrel2.png", "icon_event_zestrel3.png"})
        images.insert(badge);

    // What the ladder's rows name: each event's badge, each prize's icon.
    ladder.UpdateEventList();
    for (const Json::Value& row : EconomyTest::SourceData("EventData")["List"])
    {
        const std::string reward = row["rewardIcon"].asString();
        if (!reward.empty())
            images.insert(reward);
        else
            images.insert(row["Icon"].asString());
        images.insert(row["Units"].asString());
    }

    Kelm::SpriteFrameCache sheet;
    ASSERT_NE(0u, sheet.addSpriteFramesWithFile("spritesheets/events.plist"));
    for (const std::string& image : images)
    {
        const Plinth::SmartPtr<Kelm::SpriteFrame> found = sheet.spriteFrameByName(image);
        ASSERT_TRUE(found) << image;
        EXPECT_TRUE(found->m_texture) << image;
    }
}

TEST_F(DailyEventsContent, EveryTextTheScreensAndNotificationsNameIsTranslated)
{
    StartWith(m_settings, {});
    std::vector<std::string> keys = {"YouEarnedGold", "YouEarnedSilver", "YouEarnedBronze", "this run", "TOTAL",
                                     "high score", "arcade_mode", "Mind the Gap_desc", "NotifyRetainReward",
                                     "NotifyRetainMedal", "NotifyRetainBasic", "Silver", "Gold", "Hooray!"};
    for (const DailyEvent& entry : ladder.GetEvents())
    {
        if (entry.IsRewardEntry())
            continue;
        // The panel's name and description keys, and the name a notification translates.
        keys.push_back(entry.displayName.empty() ? entry.name : entry.displayName);
        keys.push_back((entry.desc.empty() ? entry.name : entry.desc) + "_desc");
    }
    for (const std::string& key : keys)
        EXPECT_TRUE(services.HasTranslation(key.c_str())) << key;
    // Each placeholder the notifications fill is in its text.
    const std::pair<const char*, std::vector<const char*>> placeholders[] = {
        {"NotifyRetainReward", {"[X]"}},
        {"NotifyRetainMedal", {"[EVENT]", "[X]", "[MEDAL]"}},
        {"NotifyRetainBasic", {"[EVENT]"}},
    };
    for (const auto& [key, fills] : placeholders)
    {
        for (const char* fill : fills)
            EXPECT_THAT(services.Translate(key), testing::HasSubstr(fill)) << key;
    }
}
// The game's other reminders, and the action the notifications show, read as words, never as a
// missing key's "*" name.
TEST_F(DailyEventsContent, EveryReminderTheGameSchedulesIsTranslated)
{
    StartWith(m_settings, {});
    for (const char* key : {"NotifyEnergyFull", "NotifyRetainPowerUp", "Hooray!", "Open", "CoinMagnet", "Incredibubble"})
        EXPECT_TRUE(services.HasTranslation(key)) << key;
    EXPECT_THAT(services.Translate("NotifyRetainPowerUp"), testing::HasSubstr("[POWERUP]"));
}
} // namespace
