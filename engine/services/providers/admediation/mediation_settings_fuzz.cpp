// Feeds one input, read as JSON, as the ad-mediation service's settings object: every placement it
// builds is prepared, asked and shown over ad spaces that answer their loads at once (loading or
// failing by the alias), the shown ones are dismissed, and every rule of every placement is
// evaluated. Waterfalls, rules and parameter arrays of any size and shape must neither crash nor
// recurse.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/services/json_tree_test_support.h"
#include "engine/services/providers/admediation/ad_mediation_service.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_manager.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>

namespace
{
using namespace Plinth;

constexpr unsigned int c_mount = 0x73617665u;
constexpr int c_maxSpaces = 64;

class Settings : public ISettingService
{
public:
    bool Initialise() override { return true; }
    void Update() override {}
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_FuzzSettings");
        return s_name;
    }
    SmartConstValue GetValues() const override { return m_values; }
    SmartConstValue m_values;
};

class Clock : public ITimeService
{
public:
    bool Initialise() override { return true; }
    void Update() override {}
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_FuzzTime");
        return s_name;
    }
    uint64_t GetTime() const override { return 1767139200u; }
    bool IsReliable() const override { return true; }
};

// Spaces by alias; an alias of odd length fails its loads, the others load, all at once.
class Ads : public IAdvertisingService
{
public:
    bool Initialise() override { return true; }
    void Update() override {}
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_FuzzAds");
        return s_name;
    }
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
        const bool loads = name.GetLength() % 2 == 0;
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
};

struct Framework
{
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
    Settings settings;
    Clock clock;
    Ads ads;
    ServiceManagerBackend backend{ServiceManager::GetInstance()};
};

bool ParseJson(const std::string& input, Json::Value& value)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // jsoncpp throws past its nesting limit; that is the reader's business, not the service's.
    try
    {
        return reader->parse(input.data(), input.data() + input.size(), &value, &errors);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void MakeSpaces(Ads& ads, const Json::Value& waterfalls)
{
    ads.m_spaces.clear();
    if (!waterfalls.isObject())
        return;
    for (const Json::Value& aliases : waterfalls)
    {
        if (!aliases.isArray())
            continue;
        for (const Json::Value& alias : aliases)
        {
            if (!alias.isString() || ads.m_spaces.size() >= static_cast<size_t>(c_maxSpaces))
                continue;
            const AsciiString name(alias.asCString());
            if (ads.m_spaces.find(name) == ads.m_spaces.end())
                ads.m_spaces[name] = std::make_unique<FullscreenAd>(name, "");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Framework* s_framework = new Framework();
    Framework& framework = *s_framework;
    Json::Value settings;
    if (!ParseJson(std::string(reinterpret_cast<const char*>(data), size), settings))
        return 0;
    Json::Value root(Json::objectValue);
    root[AdMediationService::c_defaultSettingsObjectName] = settings;
    framework.settings.m_values = SmartConstValue(new Testing::JsonTreeNode(root));
    MakeSpaces(framework.ads, settings.isObject() ? settings["waterfalls"] : Json::Value());

    {
        AdMediationService service;
        service.Initialise();
        framework.backend.AddService<IAdMediationService>(&service);
        service.SetInitialised(true);
        for (const auto& [name, placement] : service.GetAvailableAdPlacements())
        {
            service.PreparePlacement(name);
            service.IsPlacementReady(name);
            service.ShowPlacement(name);
            service.GetPreparedAdSpace(name);
            service.ResetPlacement(name);
        }
        if (settings.isObject() && settings["placements"].isObject())
        {
            const Json::Value& placements = settings["placements"];
            for (const std::string& name : placements.getMemberNames())
            {
                AdPlacement* placement = service.FindPlacement(AsciiString(name.c_str()));
                const Json::Value& entry = placements[name];
                if (placement == nullptr || !entry.isObject() || !entry["mediation"].isObject())
                    continue;
                const Json::Value& mediation = entry["mediation"];
                for (const std::string& event : mediation.getMemberNames())
                    service.GetMediationResult(placement->GetMediationState()->GetRule(AsciiString(event.c_str())),
                                               placement->GetMediationState());
            }
        }
        service.Update();
        framework.backend.RemoveService<IAdMediationService>(&service);
    }
    framework.ads.m_spaces.clear();
    return 0;
}
