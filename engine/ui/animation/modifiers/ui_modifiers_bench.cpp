// A steady frame of a screen of a hundred visual components, each spun by a rotate modifier and
// swung by a sine wave, as menus decorate their buttons: what is measured is the update pass with
// two per-frame property writes per component.
#include "engine/core/timing.h"
#include "engine/ui/animation/modifiers/ui_modifier_periodic.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/user_interface_manager.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Plinth;

void BM_SteadyUpdateOfAHundredModifiedComponents(benchmark::State& state)
{
    UserInterfaceManager manager;
    manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
    ComponentScreen* screen =
        manager.CreateComponent<ComponentScreen>(manager.GetRootComponent(), AsciiString("s"));
    const int withModifiers = static_cast<int>(state.range(0));
    for (int i = 0; i < 100; ++i)
    {
        ComponentVisual* visual = manager.CreateComponent<ComponentVisual>(screen, AsciiString("v"));
        if (withModifiers == 0)
            continue;
        manager.CreateComponent<Lattice::UIModifierRotate>(visual, AsciiString("spin"));
        manager.CreateComponent<Lattice::UIModifierSineWave>(visual, AsciiString("wave"));
    }
    for (int i = 0; i < 3; ++i)
    {
        Timing::Update();
        manager.Update(1.0f / 60.0f);
    }
    for (auto _ : state)
    {
        Timing::Update();
        manager.Update(1.0f / 60.0f);
    }
    manager.Destroy();
}
// 0: the components alone, for comparison; 1: each with its two modifiers.
BENCHMARK(BM_SteadyUpdateOfAHundredModifiedComponents)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
