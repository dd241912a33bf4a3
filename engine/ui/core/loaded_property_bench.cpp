#include "engine/ui/core/loaded_property.h"
#include "engine/ui/core/user_interface_manager.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice;

// The running SKU is three steps from the value it finds, ~iPad -> ~tablet -> ~base -> ~default, past
// a value of a SKU off the chain.
void BM_GetNonDefaultValueAlongAThreeSkuChain(benchmark::State& state)
{
    LatticeProjectConfiguration configuration;
    configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~base"), AsciiString("~default"), 480, 320));
    configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~tablet"), AsciiString("~base"), 1024, 768));
    configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~iPad"), AsciiString("~tablet"), 1024, 768));
    configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~other"), AsciiString("~base"), 568, 320));
    UserInterfaceManager manager;
    manager.Init(configuration, AsciiString("~iPad"));
    const SkuDefinition* running = manager.GetCurrentSkuDefinition();

    LoadedProperty<float> property(LoadedPropertyGeneric::Name("alpha"));
    property.SetValueAtSku(manager.TryGetSkuDefinition(AsciiString("~other")), 0.5f);
    property.SetValueAtSku(manager.GetDefaultSkuDefinition(), 1.0f);
    for (auto _ : state)
    {
        const float* value = property.GetNonDefaultValue(running);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetNonDefaultValueAlongAThreeSkuChain);
} // namespace
