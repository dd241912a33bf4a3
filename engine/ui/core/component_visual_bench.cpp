// A chain of 500 visual components, each the child of the one before: moving the top must bring
// every transform below it up to date once per frame, and a frame where nothing moved must rebuild
// none. The counters report the rebuilds per frame, summed over the chain.
#include "engine/core/timing.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/user_interface_manager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace Plinth;

constexpr int c_chainLength = 500;

struct Chain
{
    UserInterfaceManager manager;
    std::vector<ComponentVisual*> visuals;

    Chain()
    {
        manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        Component* parent = manager.CreateComponent<ComponentScreen>(manager.GetRootComponent(), AsciiString("S"));
        for (int i = 0; i < c_chainLength; ++i)
        {
            ComponentVisual* visual = manager.CreateComponent<ComponentVisual>(parent, AsciiString("v"));
            visual->SetPosition(_Vector3<float>(0.5f, 0.25f, 0.0f));
            visuals.push_back(visual);
            parent = visual;
        }
        for (int i = 0; i < 3; ++i)
            Frame();
    }
    ~Chain() { manager.Destroy(); }
    void Frame()
    {
        Timing::Update();
        manager.Update(0.016f);
    }
    uint64_t Rebuilds() const
    {
        uint64_t total = 0;
        for (const ComponentVisual* visual : visuals)
            total += visual->GetLocalToWorldCount();
        return total;
    }
};

void BM_MoveTopOfFiveHundredNestedVisuals(benchmark::State& state)
{
    Chain chain;
    const uint64_t before = chain.Rebuilds();
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 10.0f ? 0.0f : x + 1.0f;
        chain.visuals.front()->SetPosition(_Vector3<float>(x, 0.0f, 0.0f));
        chain.Frame();
    }
    state.counters["rebuilds_per_frame"] =
        static_cast<double>(chain.Rebuilds() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MoveTopOfFiveHundredNestedVisuals)->Unit(benchmark::kMicrosecond);

void BM_QuietFrameOfFiveHundredNestedVisuals(benchmark::State& state)
{
    Chain chain;
    const uint64_t before = chain.Rebuilds();
    for (auto _ : state)
        chain.Frame();
    state.counters["rebuilds_per_frame"] =
        static_cast<double>(chain.Rebuilds() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_QuietFrameOfFiveHundredNestedVisuals)->Unit(benchmark::kMicrosecond);
} // namespace
