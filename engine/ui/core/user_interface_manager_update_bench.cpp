// A steady frame of the interface: five screens of a hundred components each, nothing changing, so
// what is measured is the walk itself (masks, stamps, change tags, the deferred-work passes).
#include "engine/core/timing.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/user_interface_manager.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Plinth;

void BM_SteadyUpdateOfFiveHundredComponents(benchmark::State& state)
{
    const uint64_t atStart = Linux::GetHeapAllocationCount();
    UserInterfaceManager manager;
    manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
    int count = 0;
    for (int s = 0; s < 5; ++s)
    {
        AsciiString id("screen");
        id.Append(static_cast<unsigned int>(s));
        ComponentScreen* screen = manager.CreateComponent<ComponentScreen>(manager.GetRootComponent(), id);
        ++count;
        // Ten panels of nine leaves each under every screen, plus the panels themselves.
        for (int p = 0; p < 10; ++p)
        {
            Component* panel = manager.CreateComponent<Component>(screen, AsciiString("panel"));
            ++count;
            for (int leaf = 0; leaf < 9 && count < 500; ++leaf, ++count)
                manager.CreateComponent<Component>(panel, AsciiString("leaf"));
        }
    }
    // The first frames finish loading and run the first-update hooks.
    for (int i = 0; i < 3; ++i)
    {
        Timing::Update();
        manager.Update(0.016f);
    }

    const uint64_t before = Linux::GetHeapAllocationCount();
    // Building the tree allocates; a counter that saw none of it would report nothing below either.
    if (before == atStart)
        state.SkipWithError("the allocation counter is not counting");
    for (auto _ : state)
    {
        Timing::Update();
        manager.Update(0.016f);
    }
    const uint64_t allocations = Linux::GetHeapAllocationCount() - before;
    state.counters["components"] = count;
    state.counters["allocations_per_update"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    manager.Destroy();
}
BENCHMARK(BM_SteadyUpdateOfFiveHundredComponents)->Unit(benchmark::kMicrosecond);
} // namespace
