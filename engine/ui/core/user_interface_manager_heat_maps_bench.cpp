// The heat-map step of each update while a map records: ten touches down, each crossing the
// whole 256 x 256 grid, the longest segment there is. It runs every frame of a recording session,
// so it must stay small beside the update and never allocate.
#include "engine/platform/linux/heap_counter.h"
#include "engine/ui/core/touch_heat_map.h"
#include "engine/ui/core/user_interface_manager.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Plinth;

void BM_RecordTenTouchesAcrossTheLargestMap(benchmark::State& state)
{
    LatticeProjectConfiguration configuration;
    configuration.m_heatMapsEnabled = 1;
    LatticeProjectConfigurationTypes::HeatMapDefinition definition;
    definition.name = AsciiString("Menus");
    definition.width = 256;
    definition.height = 256;
    definition.isDefault = true;
    configuration.m_heatMaps.push_back(definition);
    UserInterfaceManager manager;
    manager.Init(configuration, AsciiString("~base"));
    for (uint32_t id = 1; id <= 10; ++id)
    {
        UITouchInfo* touch = manager.GetOrCreateTouchInfo(id);
        touch->state = 1;
        touch->previousPosition[0] = 0.0f;
        touch->previousPosition[1] = static_cast<float>(id);
        touch->position[0] = 480.0f;
        touch->position[1] = 320.0f - static_cast<float>(id);
    }
    const uint64_t before = Linux::GetHeapAllocationCount();
    for (auto _ : state)
        manager.UpdateAnalytics(0.016f);
    const uint64_t allocations = Linux::GetHeapAllocationCount() - before;
    benchmark::DoNotOptimize(manager.GetCurrentHeatMap()->GetValue(0, 0));
    state.counters["allocations_per_update"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    manager.Destroy();
}
BENCHMARK(BM_RecordTenTouchesAcrossTheLargestMap)->Unit(benchmark::kMicrosecond);
} // namespace
