#pragma once

// For the tests of the player's progress: the local provider over temporary content and documents
// folders, a clock the test sets that answers before the provider's, and the screens' entries the
// database reaches, recorded.

#include "game/core/game_interfaces.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/internal_database.h"
#include "online/adapters/local/local_provider_test_support.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace EconomyTest
{
class TestClock : public Plinth::ITimeService
{
public:
    const Plinth::AsciiString& GetProviderName() const override { return m_name; }
    uint64_t GetTime() const override { return now; }
    bool IsReliable() const override { return reliable; }
    uint64_t now = 1700000000;
    bool reliable = false;

private:
    Plinth::AsciiString m_name{"Clock"};
};

// Each entry counted by name; an action may run inside one (a nested load).
class RecordingScreens : public GameScreens
{
public:
    std::map<std::string, int> reached;
    bool menuEnabled = false;
    std::function<void()> insideRufus;

    bool IsComponentEnabled(const char* path) override { return menuEnabled && std::string(path) == ".MainMenu"; }
    void RefreshEventPages() override { ++reached["RefreshEventPages"]; }
    void ScrollToLatestEvent() override { ++reached["ScrollToLatestEvent"]; }
    void UpdateRufusScreen() override
    {
        ++reached["UpdateRufusScreen"];
        if (insideRufus)
            insideRufus();
    }
    void OnShowMainMenu() override { ++reached["OnShowMainMenu"]; }
};

class PlayerProgressTest : public Plinth::Testing::LocalProviderTest
{
protected:
    void SetUp() override
    {
        LocalProviderTest::SetUp();
        ResetEconomy();
        SetGameScreens(&screens);
        InternalDatabase::SetWriteRecorder(&writes);
        database.SetGameServices(&services);
    }
    void TearDown() override
    {
        Singleton<AerieSettingsManager>::Destroy();
        database.ReleaseCloudCallback();
        InternalDatabase::SetWriteRecorder(nullptr);
        SetGameScreens(nullptr);
        Settings::ENERGY_MAX_PIPS = m_pips;
        Settings::ENERGY_RECOVERY_TIME = m_recovery;
        ResetEconomy();
        LocalProviderTest::TearDown();
    }

    // The provider, with the test's clock registered first so that it is the time service asked.
    void StartWithClock()
    {
        Start();
        Manager().SetStorageMount(Plinth::Testing::SaveMount());
        // Added before the local provider is requested, it is initialised, and answers, first.
        auto* provider = new Plinth::Testing::RecordingProvider(&Backend(), "Clock");
        clock = provider->Offer(new TestClock());
        Manager().AddProvider(provider);
        Plinth::ServiceProviders::RegisterProvider_Local();
        Manager().InitialiseProviders();
    }
    Plinth::LocalCloudService* LocalCloud()
    {
        auto* local = static_cast<Plinth::Provider_Local*>(Manager().FindProvider("Provider_Local"));
        return local != nullptr ? local->GetCloudService() : nullptr;
    }
    void SetProfile(const std::string& json) { Write("xml/player_profile.json", json); }

    std::vector<std::string> WritesOf(const std::string& member) const
    {
        std::vector<std::string> out;
        for (const std::string& line : writes)
        {
            const size_t first = line.find(' ');
            if (line.compare(first + 1, member.size() + 1, member + " ") == 0)
                out.push_back(line);
        }
        return out;
    }

    RecordingScreens screens;
    GameServices services;
    InternalDatabase database;
    std::vector<std::string> writes;
    TestClock* clock = nullptr;

private:
    float m_pips = Settings::ENERGY_MAX_PIPS;
    float m_recovery = Settings::ENERGY_RECOVERY_TIME;
};
} // namespace EconomyTest
