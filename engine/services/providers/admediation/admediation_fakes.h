#pragma once

// Services the ad-mediation benchmark and fuzz target stand the service on, with no test framework:
// settings whose values they set, a reliable clock, and an advertising service over ad spaces that
// answer their loads at once. Framework puts them in a service manager over a memory folder.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/services/ad_space.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_manager.h"

#include <map>
#include <memory>

namespace Plinth
{
namespace Fakes
{
template <typename Interface>
class Named : public Interface
{
public:
    bool Initialise() override { return true; }
    void Update() override {}
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_Fake");
        return s_name;
    }
};

class Settings : public Named<ISettingService>
{
public:
    SmartConstValue GetValues() const override { return m_values; }
    SmartConstValue m_values;
};

class Clock : public Named<ITimeService>
{
public:
    uint64_t GetTime() const override { return 1767139200u; }
    bool IsReliable() const override { return true; }
};

// Loads answer at once: loaded, or failed for an alias of odd length when m_failOddAliases is set.
// A show is shown and dismissed at once.
class Ads : public Named<IAdvertisingService>
{
public:
    AdSpace* GetAdSpace(const AsciiString& name) const override
    {
        auto found = m_spaces.find(name);
        return found != m_spaces.end() ? found->second.get() : nullptr;
    }
    void LoadAd(const AsciiString& name) override
    {
        AdSpace* space = GetAdSpace(name);
        if (space == nullptr)
            return;
        const bool loads = !m_failOddAliases || name.GetLength() % 2 == 0;
        space->SetStatus(loads ? AD_STATUS_LOADED : AD_STATUS_LOAD_FAILED);
        space->TiggerCallbackEvents(loads ? AD_EVENT_LOADED : AD_EVENT_LOAD_FAILED);
    }
    void ShowAd(const AsciiString& name) override
    {
        if (AdSpace* space = GetAdSpace(name))
        {
            space->TiggerCallbackEvents(AD_EVENT_SHOWN);
            space->TiggerCallbackEvents(AD_EVENT_DISMISSED);
        }
    }
    bool IsFullscreenAdAllowed(const AsciiString&) override { return true; }
    bool IsBannerAdAllowed(const AsciiString&) override { return true; }
    bool SupportsAdTextures() const override { return false; }
    void Reserved1() override {}
    void Reserved2() override {}
    AdType AdTypeFromString(const AsciiString&) override { return AD_TYPE_NONE; }

    std::map<AsciiString, std::unique_ptr<AdSpace>> m_spaces;
    bool m_failOddAliases = false;
};

// The service manager over a memory folder as its storage mount, with the three services above.
struct Framework
{
    static constexpr unsigned int c_mount = 0x73617665u;

    Framework()
    {
        FileManager::GetInstance()->ClearSystems();
        FileManager::GetInstance()->AddSystem(new FileSystem_BasicMemFS(), c_mount, 2);
        const ServiceManager::FilterMap filters;
        ServiceManager::GetInstance()->Initialise("xml/Services/", "1.0", &filters);
        ServiceManager::GetInstance()->SetStorageMount(c_mount);
        for (IService* service : std::initializer_list<IService*>{&settings, &clock, &ads})
            service->SetInitialised(true);
        backend.AddService<ISettingService>(&settings);
        backend.AddService<ITimeService>(&clock);
        backend.AddService<IAdvertisingService>(&ads);
    }
    ~Framework()
    {
        backend.RemoveService<ISettingService>(&settings);
        backend.RemoveService<ITimeService>(&clock);
        backend.RemoveService<IAdvertisingService>(&ads);
        ServiceManager::GetInstance()->Reset();
        FileManager::GetInstance()->ClearSystems();
    }

    Settings settings;
    Clock clock;
    Ads ads;
    ServiceManagerBackend backend{ServiceManager::GetInstance()};
};
} // namespace Fakes
} // namespace Plinth
