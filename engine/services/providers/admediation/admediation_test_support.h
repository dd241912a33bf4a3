/*
 * Runs one ad-mediation service on top of services that a test controls, and takes everything down
 * in a fixed order. SetUp registers the settings, clock and advertising service; a test then calls
 * Begin with its settings as JSON, adds ad spaces with Space, and may replace the settings later
 * with Change. The backend is handed plain pointers to objects the fixture owns, so Stop and
 * TearDown unregister them before they are destroyed.
 */
#pragma once

// What the ad-mediation provider's tests, benchmark and fuzzer stand on: a setting service whose
// values a test replaces, and a fixture with it, a clock and an advertising service registered and
// one ad-mediation service over them.

#include "engine/services/ad_test_support.h"
#include "engine/services/json_tree_test_support.h"
#include "engine/services/providers/admediation/ad_mediation_service.h"

#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
namespace Testing
{
class TestSettingService : public Recorded<ISettingService>
{
public:
    TestSettingService() : Recorded("Provider_TestSettings") {}
    SmartConstValue GetValues() const override { return m_values; }
    void AddSettingChangedCallback(const Delegate0<void>& callback) override
    {
        m_callbacks.push_back(callback);
    }
    void RemoveSettingChangedCallback(const Delegate0<void>& callback) override
    {
        // Removes the first match only, so a callback added twice needs two removals. Returning at
        // once also matters because erase invalidates the iterator.
        for (auto entry = m_callbacks.begin(); entry != m_callbacks.end(); ++entry)
        {
            if (*entry == callback)
            {
                m_callbacks.erase(entry);
                return;
            }
        }
    }
    void Update() override {}
    // New values, announced to every listener.
    void Change(const std::string& json)
    {
        m_values = JsonTreeNode::Parse(json);
        // Walks a copy, as a callback may add or remove listeners and so invalidate iterators of
        // the member. One removed during the round is still called in it.
        for (const Delegate0<void>& callback : std::vector<Delegate0<void>>(m_callbacks))
            callback();
    }

    SmartConstValue m_values;
    std::vector<Delegate0<void>> m_callbacks;
};

class AdMediationServiceTest : public ServicesTest
{
public:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Start();
        Manager().SetStorageMount(StringHash("save", 4));
        Backend().AddService<ISettingService>(&m_settings);
        Backend().AddService<ITimeService>(&m_time);
        Backend().AddService<IAdvertisingService>(&m_ads);
        for (IService* service : std::initializer_list<IService*>{&m_settings, &m_time, &m_ads})
            service->SetInitialised(true);
        m_time.m_time = 1000000;
    }
    void TearDown() override
    {
        // The service goes first, while the ad spaces and the services it uses still exist.
        Stop();
        m_spaces.clear();
        Backend().RemoveService<ISettingService>(&m_settings);
        Backend().RemoveService<ITimeService>(&m_time);
        Backend().RemoveService<IAdvertisingService>(&m_ads);
        ServicesTest::TearDown();
    }

    // The service over the settings of now, registered as the interface's one member.
    AdMediationService& Begin(const std::string& settings = "{}")
    {
        // Set before Initialise, which already loads the settings. Call Stop before a second
        // Begin, or the assignment below destroys a service that is still registered.
        m_settings.m_values = JsonTreeNode::Parse(settings);
        m_service = std::make_unique<AdMediationService>();
        m_service->Initialise();
        Backend().AddService<IAdMediationService>(m_service.get());
        m_service->SetInitialised(true);
        return *m_service;
    }
    void Stop()
    {
        if (!m_service)
            return;
        Backend().RemoveService<IAdMediationService>(m_service.get());
        m_service.reset();
    }
    AdSpace& Space(const char* alias,
                   AnsweringAdvertisingService::Answer answer = AnsweringAdvertisingService::Loads)
    {
        // Each space has its own allocation, so returned references survive growth of the vector.
        m_spaces.push_back(std::make_unique<FullscreenAd>(alias, ""));
        m_ads.m_spaces[alias] = m_spaces.back().get();
        m_ads.m_answers[alias] = answer;
        return *m_spaces.back();
    }
    // Needs Begin first. Without a state, calls share m_state, so what one evaluation records
    // there is seen by the next.
    bool Evaluate(const std::string& rule, AdMediationState* state = nullptr)
    {
        return m_service->GetMediationResult(JsonTreeNode::Parse(rule), state != nullptr ? state : &m_state);
    }

    TestSettingService m_settings;
    TestTimeService m_time;
    AnsweringAdvertisingService m_ads{"ads"};
    std::vector<std::unique_ptr<AdSpace>> m_spaces;
    std::unique_ptr<AdMediationService> m_service;
    AdMediationState m_state;
};
} // namespace Testing
} // namespace Plinth
