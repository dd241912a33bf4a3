// What the game asks of the ad-mediation service most often: whether a prepared placement is ready
// (every menu frame), the service's update over the game's six placements when nothing changed,
// and one rule of five conditions. The first two must not allocate: the process's heap count is
// read around them.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/services/json_tree_test_support.h"
#include "engine/services/providers/admediation/ad_mediation_service.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_manager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Plinth;

namespace
{
template <typename Interface>
class Named : public Interface
{
public:
    bool Initialise() override { return true; }
    void Update() override {}
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_Bench");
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

class Ads : public Named<IAdvertisingService>
{
public:
    AdSpace* GetAdSpace(const AsciiString& name) const override { return name.Equals("a") ? m_space.get() : nullptr; }
    void LoadAd(const AsciiString&) override
    {
        m_space->SetStatus(AD_STATUS_LOADED);
        m_space->TiggerCallbackEvents(AD_EVENT_LOADED);
    }
    bool IsFullscreenAdAllowed(const AsciiString&) override { return true; }
    bool IsBannerAdAllowed(const AsciiString&) override { return true; }
    bool SupportsAdTextures() const override { return false; }
    void Reserved1() override {}
    void Reserved2() override {}
    AdType AdTypeFromString(const AsciiString&) override { return AD_TYPE_NONE; }
    std::unique_ptr<AdSpace> m_space;
};

const char* const c_placementNames[] = {"ReviveVideo", "GameOver", "DoubleCoins", "FreeGems", "EventEntry", "Gift"};

// The service over six placements of one waterfall, each with a "show" rule, in memory.
struct Framework
{
    Framework()
    {
        FileManager::GetInstance()->ClearSystems();
        FileManager::GetInstance()->AddSystem(new FileSystem_BasicMemFS(), 0x73617665u, 2);
        const ServiceManager::FilterMap filters;
        ServiceManager::GetInstance()->Initialise("xml/Services/", "1.0", &filters);
        ServiceManager::GetInstance()->SetStorageMount(0x73617665u);
        ads.m_space = std::make_unique<FullscreenAd>("a", "");
        std::string placements;
        for (const char* name : c_placementNames)
            placements += std::string(placements.empty() ? "" : ",") + "\"" + name +
                          R"(":{"waterfall":"main","mediation":{"show":[{"RANDOM":[100]}]}})";
        settings.m_values = Testing::JsonTreeNode::Parse(R"({"adMediationSettings":{"waterfalls":{"main":["a"]},)"
                                                         R"("placements":{)" + placements + "}}}");
        for (IService* service : std::initializer_list<IService*>{&settings, &clock, &ads})
            service->SetInitialised(true);
        backend.AddService<ISettingService>(&settings);
        backend.AddService<ITimeService>(&clock);
        backend.AddService<IAdvertisingService>(&ads);
        service.Initialise();
        backend.AddService<IAdMediationService>(&service);
        service.SetInitialised(true);
        for (const char* name : c_placementNames)
            service.PreparePlacement(name);
        // The prepared space passes its rules once; the states are saved, so updates find nothing changed.
        service.IsPlacementReady(c_placementNames[0]);
        service.Update();
    }
    ~Framework()
    {
        backend.RemoveService<IAdMediationService>(&service);
        ServiceManager::GetInstance()->Reset();
        FileManager::GetInstance()->ClearSystems();
    }
    Settings settings;
    Clock clock;
    Ads ads;
    ServiceManagerBackend backend{ServiceManager::GetInstance()};
    AdMediationService service;
};

void BM_IsPlacementReady(benchmark::State& state)
{
    Framework framework;
    const AsciiString name(c_placementNames[0]);
    const uint64_t before = Linux::GetHeapAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(framework.service.IsPlacementReady(name));
    state.counters["allocations_per_call"] = static_cast<double>(Linux::GetHeapAllocationCount() - before) /
                                             static_cast<double>(state.iterations());
}
BENCHMARK(BM_IsPlacementReady);

void BM_UpdateOfSixUnchangedPlacements(benchmark::State& state)
{
    Framework framework;
    const uint64_t before = Linux::GetHeapAllocationCount();
    for (auto _ : state)
        framework.service.Update();
    state.counters["allocations_per_call"] = static_cast<double>(Linux::GetHeapAllocationCount() - before) /
                                             static_cast<double>(state.iterations());
}
BENCHMARK(BM_UpdateOfSixUnchangedPlacements);

void BM_FiveConditionRule(benchmark::State& state)
{
    Framework framework;
    const SmartConstValue rule = Testing::JsonTreeNode::Parse(
        R"([{"RANDOM":[50]},"OR",{"ONCE_PER":[10,"minutes"]},"AND",{"WHEN_EVENT_COUNT":["runEnd",">=",2]},)"
        R"("OR",{"EVERY_X_EVENT_COUNT":["runEnd",3]},"AND",{"IS_USER_GUEST":[true]}])");
    AdMediationState mediation;
    for (auto _ : state)
        benchmark::DoNotOptimize(framework.service.GetMediationResult(rule, &mediation));
}
BENCHMARK(BM_FiveConditionRule);
} // namespace
