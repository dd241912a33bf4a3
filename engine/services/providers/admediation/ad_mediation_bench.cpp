// What the game asks of the ad-mediation service most often: whether a prepared placement is ready
// (every menu frame), the service's update over the game's six placements when nothing changed,
// and one rule of five conditions. The first two must not allocate: the process's heap count is
// read around them.

#include "engine/platform/linux/heap_counter.h"
#include "engine/services/json_tree_test_support.h"
#include "engine/services/providers/admediation/ad_mediation_service.h"
#include "engine/services/providers/admediation/admediation_fakes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Plinth;

namespace
{
const char* const c_placementNames[] = {"ReviveVideo", "GameOver",   "DoubleCoins",
                                        "FreeGems",    "EventEntry", "Gift"};

// The service over six placements of one waterfall, each with a "show" rule, in memory.
struct Framework : Fakes::Framework
{
    Framework()
    {
        ads.m_spaces[AsciiString("a")] = std::make_unique<FullscreenAd>("a", "");
        std::string placements;
        for (const char* name : c_placementNames)
            placements += std::string(placements.empty() ? "" : ",") + "\"" + name +
                          R"(":{"waterfall":"main","mediation":{"show":[{"RANDOM":[100]}]}})";
        settings.m_values =
            Testing::JsonTreeNode::Parse(R"({"adMediationSettings":{"waterfalls":{"main":["a"]},)"
                                         R"("placements":{)" +
                                         placements + "}}}");
        service.Initialise();
        backend.AddService<IAdMediationService>(&service);
        service.SetInitialised(true);
        for (const char* name : c_placementNames)
            service.PreparePlacement(name);
        // The prepared space passes its rules once; the states are saved, so updates find nothing changed.
        service.IsPlacementReady(c_placementNames[0]);
        service.Update();
    }
    ~Framework() { backend.RemoveService<IAdMediationService>(&service); }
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
