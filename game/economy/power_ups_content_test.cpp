// The shipped power-ups: the built online settings give both their own recharge numbers, within
// what the manager takes, and every text and icon the panel and the notices name is in the built
// content (the English string table and the UI sheet).

#include "game/economy/power_up_manager.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_table.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/daily_event_test_support.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

namespace
{
// Drives the power-up manager with the built content instead of made-up data: m_settings holds the
// settings text, m_files serves the content folder through the FileManager, and m_strings serves
// the string table alone.
class PowerUpsContent : public EconomyTest::DailyEventScreenTest
{
protected:
    // A failed assertion here leaves SetUp at once and the test body is skipped, so missing
    // content is reported as such and not as a run of wrong numbers.
    void SetUp() override
    {
        DailyEventScreenTest::SetUp();
        const std::filesystem::path content(GRAVE_RUNNER_CONTENT_DIR);
        std::ifstream in(content / "xml/online_settings.json");
        ASSERT_TRUE(in) << "no built content in " << GRAVE_RUNNER_CONTENT_DIR;
        m_settings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_files = new Plinth::FileSystem_Direct();
        m_files->Initialise((content.string() + "/").c_str(), true);
        FileManager::GetInstance()->AddSystem(m_files, 0x7E20u, 5);
        m_strings.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
        ASSERT_TRUE(
            m_table.Load("StringTables/translations.str", Plinth::IFileSystemReference{&m_strings, 0}, "en", "en"));
        // The services get a pointer to a member of this fixture, handed over after the table has
        // loaded; TearDown has to take it back before the fixture is destroyed.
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

TEST_F(PowerUpsContent, EachPowerUpHasItsOwnRechargeNumbersAndEveryTextAndIcon)
{
    StartWith(m_settings, {});
    PowerUpManager manager;
    manager.SetPlayerProgress(&database, Singleton<AerieSettingsManager>::instance, nullptr);
    Kelm::SpriteFrameCache sheet;
    // A handle of 0 means nothing new was loaded; this cache is local and starts empty, so a
    // non-zero one shows the sheet was read here.
    ASSERT_NE(0u, sheet.addSpriteFramesWithFile("spritesheets/ui.plist"));
    for (const PowerUp& p : manager.GetPowerUps())
    {
        SCOPED_TRACE(p.shortName);
        // Each number is the shipped one, not a default standing in for a missing or refused one.
        const Json::Value& settings = p.GetSettings();
        ASSERT_TRUE(settings.isObject());
        // jsoncpp yields null for a missing key and null reads as 0 through asInt, so the type is
        // checked before the values are compared.
        for (const char* key : {"numPerRecharge", "rechargeTime", "pct", "minDist", "maxDist", "distance"})
            EXPECT_TRUE(settings[key].isInt()) << key;
        EXPECT_EQ(p.MaxUses(), settings["numPerRecharge"].asInt());
        EXPECT_EQ(p.RechargeSeconds(), settings["rechargeTime"].asInt());
        EXPECT_EQ(p.OfferPercent(), settings["pct"].asInt());
        EXPECT_GT(p.RechargeSeconds(), 0);
        EXPECT_GT(p.OfferPercent(), 0);

        EXPECT_TRUE(services.HasTranslation(p.inventoryName.c_str()));
        const Plinth::SmartPtr<Kelm::SpriteFrame> icon = sheet.spriteFrameByName(p.icon.c_str());
        // Fatal, unlike its neighbours, because the next line dereferences the icon.
        ASSERT_TRUE(icon) << p.icon;
        EXPECT_TRUE(icon->m_texture) << p.icon;
    }
    for (const char* key : {"UNLIMITED", "NotifyRetainPowerUp", "Hooray!"})
        EXPECT_TRUE(services.HasTranslation(key)) << key;
    // HasTranslation would also pass for a text that had lost its placeholder, so the placeholder
    // itself is looked for.
    EXPECT_THAT(services.Translate("NotifyRetainPowerUp"), testing::HasSubstr("[POWERUP]"));
}
} // namespace
