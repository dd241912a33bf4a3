// The screens' hot paths: a bound path against a lookup in a large tree, the flying elements, and
// an arc's full ring of segments.
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "game/screens/action.h"
#include "game/screens/components/component_arc.h"
#include "game/screens/ui_component_path.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>
#include <string>

namespace
{
using namespace Plinth;

// A running manager with a screen "Bench" of 1000 components, ten deep in places.
struct Tree
{
    Tree()
    {
        Lattice::InstallWidgets();
        manager.SetViewportSize(1000.0f, 500.0f);
        manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        Component* made = manager.CreateComponent(nullptr, AsciiString("ComponentScreen"), AsciiString("Bench"));
        screen = static_cast<ComponentScreenWidget*>(made);
        manager.GetRootComponent()->AddChild(screen, GameCore::HierarchyChangeReason::Detach);
        screen->FinishLoading(true);
        Component* parent = screen;
        for (int i = 0; i < 1000; ++i)
        {
            const std::string id = "Item" + std::to_string(i);
            Component* child = manager.CreateComponent(i % 10 == 0 ? screen : parent, AsciiString("ComponentVisual"),
                                                       AsciiString(id.c_str()));
            parent = child;
        }
    }
    ~Tree() { GameCore::Internal::FlushEntityDeleteQueue(); }

    UserInterfaceManager manager;
    ComponentScreenWidget* screen = nullptr;
};

Tree& SharedTree()
{
    static Tree* s_tree = new Tree();
    return *s_tree;
}

void BM_BoundPathGet(benchmark::State& state)
{
    SharedTree();
    UIComponentPath path(".Bench@Item999");
    path.get();
    for (auto _ : state)
        benchmark::DoNotOptimize(path.get());
}
BENCHMARK(BM_BoundPathGet);

void BM_PathMissInLargeTree(benchmark::State& state)
{
    SharedTree();
    UIComponentPath path(".Bench@Nothing");
    for (auto _ : state)
        benchmark::DoNotOptimize(path.get());
}
BENCHMARK(BM_PathMissInLargeTree);

void BM_HundredActions(benchmark::State& state)
{
    Tree& tree = SharedTree();
    auto* from = static_cast<ComponentVisual*>(tree.manager.FindComponent(AsciiString(".Bench@Item10")));
    auto* to = static_cast<ComponentVisual*>(tree.manager.FindComponent(AsciiString(".Bench@Item20")));
    for (auto _ : state)
    {
        state.PauseTiming();
        Action::ClearAll();
        for (int i = 0; i < 100; ++i)
        {
            const std::string id = ".Bench@Item" + std::to_string(100 + i * 5);
            auto* object = static_cast<ComponentVisual*>(tree.manager.FindComponent(AsciiString(id.c_str())));
            Action::AddAction(object, from, to, 10.0f, {}, true);
        }
        state.ResumeTiming();
        Action::UpdateAll(0.016f);
    }
    Action::ClearAll();
}
BENCHMARK(BM_HundredActions);

void BM_FullArc(benchmark::State& state)
{
    Tree& tree = SharedTree();
    auto* arc = static_cast<ComponentArc*>(
        tree.manager.CreateComponent(tree.screen, AsciiString("ComponentArc"), AsciiString("Ring")));
    arc->SetSize(_Vector2<float>(40.0f, 40.0f));
    arc->FinishLoading(true);
    arc->setDrawn(360);
    std::vector<ComponentTriangleList::Triangle> triangles;
    triangles.reserve(200);
    for (auto _ : state)
    {
        triangles.clear();
        arc->AddTriangles(triangles, 0.016f);
        benchmark::DoNotOptimize(triangles.data());
    }
}
BENCHMARK(BM_FullArc);
} // namespace
