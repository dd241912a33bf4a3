#pragma once

// For the tests of what the screens read of the daily events: the local provider over a settings
// fixture with stored ladder progress, the menu's weapon prices and the tutorial's tokens recorded,
// and a recording notification service when a test asks for one.

#include "game/economy/daily_event_manager.h"
#include "game/economy/player_progress_test_support.h"

#include "engine/platform/app_events.h"
#include "engine/services/cloud_object.h"
#include "engine/ui/core/data_source.h"
#include "game/core/configuration.h"
#include "game/economy/game_economy.h"

#include <json/reader.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace EconomyTest
{
// The menu's store answers a price for the SMG alone.
class PricedScreens : public EconomyTest::RecordingScreens
{
public:
    int GetWeaponPrice(const char* itemId) override { return std::string(itemId) == "smg" ? 1500 : 0; }
    void SetTutorialToken(const char* placeholder, const std::string& text) override { tokens[placeholder] = text; }
    std::map<std::string, std::string> tokens;
};

class RecordingNotifications : public Plinth::INotificationService
{
public:
    const Plinth::AsciiString& GetProviderName() const override { return m_name; }
    void ScheduleNotification(Plinth::LocalNotificationData& data) override { scheduled.push_back(data); }
    void CancelAllNotifications() override { scheduled.clear(); }
    std::vector<Plinth::LocalNotificationData> scheduled;

private:
    Plinth::AsciiString m_name{"Provider_LocalNotify"};
};

inline Json::Value Parse(const char* text)
{
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

inline const Json::Value& SourceData(const char* name)
{
    return Plinth::Lattice::DataSourceManager::GetInstance().GetSource(name)->GetData();
}

class DailyEventScreenTest : public PlayerProgressTest
{
protected:
    void SetUp() override
    {
        PlayerProgressTest::SetUp();
        SetGameScreens(&priced);
        DailyEventManager::ResetPendingTimeDelta();
        ConfigurationManager::StoreDefaults();
        Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
        m_forceWeapon = Settings::FORCE_WEAPON;
    }
    void TearDown() override
    {
        EconomyInstall(nullptr, nullptr, nullptr);
        // An event's numbers tune the run: the next test starts from the defaults.
        Settings::FORCE_WEAPON = m_forceWeapon;
        ConfigurationManager::StoreDefaults();
        Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
        PlayerProgressTest::TearDown();
    }
    // The provider with these settings and that stored progress, the player database installed
    // and loaded, and a recording notification service when asked for.
    void StartWith(const std::string& settings, const std::vector<std::pair<std::string, int>>& stored,
                   bool notifications = false)
    {
        Write("xml/online_settings.json", settings);
        Start();
        Manager().SetStorageMount(Plinth::Testing::SaveMount());
        auto* provider = new Plinth::Testing::RecordingProvider(&Backend(), "Clock");
        clock = provider->Offer(new EconomyTest::TestClock());
        Manager().AddProvider(provider);
        if (notifications)
        {
            auto* notify = new Plinth::Testing::RecordingProvider(&Backend(), "Provider_LocalNotify");
            notified = notify->Offer(new RecordingNotifications());
            Manager().AddProvider(notify);
        }
        Plinth::ServiceProviders::RegisterProvider_Local();
        Manager().InitialiseProviders();
        AerieSettingsManager* manager = Singleton<AerieSettingsManager>::Create();
        manager->Init();
        database.LoadGame();
        EconomyInstall(&database, manager, nullptr);
        for (const auto& [member, value] : stored)
            Cloud()->GetUserObject(Player(), "events")->ConditionalSetNewer(member.c_str(), int64_t{value});
        ladder.UpdateEventData(false);
    }
    void Stop()
    {
        EconomyInstall(nullptr, nullptr, nullptr);
        Singleton<AerieSettingsManager>::Destroy();
        database.ReleaseCloudCallback();
        Manager().Reset();
        std::filesystem::remove(StorePath());
        database.ClearAttributes();
        ladder = DailyEventManager();
        notified = nullptr;
        Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
    }
    // No write leaves a handle open on a document, whose nodes a later write may replace.
    void ExpectNoOpenHandles()
    {
        for (const char* name : {"EventData", "DailyEvent", "CharLevel"})
            EXPECT_EQ(Plinth::Lattice::DataSourceManager::GetInstance().GetSource(name)->GetOpenModifierCount(), 0)
                << name;
    }

    PricedScreens priced;
    DailyEventManager ladder;
    RecordingNotifications* notified = nullptr;

private:
    float m_forceWeapon = 0.0f;
};

} // namespace EconomyTest
