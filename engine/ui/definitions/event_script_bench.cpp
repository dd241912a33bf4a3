/*
 * Measures how long one run of a ten-command script takes, and how many heap allocations it makes,
 * when each command names a callback that does nothing. Callback and trigger must both be
 * registered before the script is called, and both are undone afterwards.
 */
#include "engine/platform/linux/heap_counter.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/definitions/ui_callback_custom.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Plinth;

unsigned int NoOp(Component*)
{
    return 0;
}

void BM_TenLineScriptOfNoOpCallbacks(benchmark::State& state)
{
    Lattice::UICallbackRegistry::GetInstance().AddUICallback(
        new UICallbackCustom<>(AsciiString("NoOp"), UICallbackCustom<>::DelegateType(&NoOp)));
    Lattice::SetUICallbackTrigger(&Lattice::UICallbackRegistry::TriggerUICallback);
    Component* component = GameCore::CreateEntity<Component>();
    Lattice::CRUDScript script;
    for (int i = 0; i < 10; ++i)
        script.AddCommand(UIEventCommand(AsciiString("NoOp"), {}));
    // Read after the setup, so that allocations made by registering the callback and filling the
    // script are not counted.
    const long before = static_cast<long>(Linux::GetHeapAllocationCount());
    for (auto _ : state)
    {
        bool result = script.Call(component);
        benchmark::DoNotOptimize(result);
    }
    const long allocations = static_cast<long>(Linux::GetHeapAllocationCount()) - before;
    state.counters["allocations_per_run"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    GameCore::DestroyEntity(component);
    // The library may run this function several times, so each run takes its registration back.
    Lattice::UICallbackRegistry::GetInstance().Clear();
    Lattice::SetUICallbackTrigger(nullptr);
}
BENCHMARK(BM_TenLineScriptOfNoOpCallbacks);
} // namespace

BENCHMARK_MAIN();
