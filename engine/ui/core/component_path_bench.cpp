#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_scene.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using namespace Plinth;

Component* Add(const std::string& id, Component* parent)
{
    Component* c = GameCore::CreateEntity<Component>();
    c->SetId(AsciiString(id.c_str()));
    parent->AddChild(c, GameCore::HierarchyChangeReason::Insert);
    return c;
}

// 500 components: a screen with ten panels of seven rows of six cells, the searched path running
// through the last of each so every child step walks its whole sibling list (the last row is cut at 500).
void BM_FourStepPathSearch(benchmark::State& state)
{
    Component* root = GameCore::CreateEntity<Component>();
    root->SetId(AsciiString("$ROOT_Screen$"));
    Lattice::SetSceneRoot(root);
    Component* screen = GameCore::CreateEntity<ComponentScreen>();
    screen->SetId(AsciiString("Menu"));
    root->AddChild(screen, GameCore::HierarchyChangeReason::Insert);
    int count = 2;
    for (int p = 0; p < 10; ++p)
    {
        Component* panel = Add("Panel" + std::to_string(p), screen);
        ++count;
        for (int r = 0; r < 7; ++r)
        {
            Component* row = Add("Row" + std::to_string(r), panel);
            ++count;
            for (int c = 0; c < 6 && count < 500; ++c, ++count)
                Add("Cell" + std::to_string(c), row);
        }
    }
    Component* start = screen->GetComponent(AsciiString("Panel0.Row0.Cell0"));
    const AsciiString path(":Panel9.Row6.Cell3");
    if (start == nullptr || start->GetComponent(path) == nullptr)
        state.SkipWithError("the searched path finds nothing");
    for (auto _ : state)
    {
        Component* found = start->GetComponent(path);
        benchmark::DoNotOptimize(found);
    }
    state.counters["components"] = count;
    Lattice::SetSceneRoot(nullptr);
    GameCore::DestroyEntity(root);
}
BENCHMARK(BM_FourStepPathSearch);
} // namespace

BENCHMARK_MAIN();
