// The screens' hot paths: a bound path against a lookup in a large tree, the flying elements, and
// an arc's full ring of segments.
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "game/screens/action.h"
#include "engine/render/texture.h"
#include "game/screens/components/component_arc.h"
#include "game/screens/components/component_capped_sprite.h"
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
        // The widget types are installed before the manager is initialised, and both steps precede
        // the first CreateComponent, which asks for its type by name.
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
            // Every tenth item hangs from the screen and the others from the item made just
            // before, giving 100 chains of ten: Item990 is the screen's child and Item999 sits
            // nine levels below Item990.
            Component* child = manager.CreateComponent(i % 10 == 0 ? screen : parent, AsciiString("ComponentVisual"),
                                                       AsciiString(id.c_str()));
            parent = child;
        }
    }
    // The body of a destructor runs before the members go, so the queued entity deletions are
    // carried out while the manager still exists.
    ~Tree() { GameCore::Internal::FlushEntityDeleteQueue(); }

    UserInterfaceManager manager;
    ComponentScreenWidget* screen = nullptr;
};

Tree& SharedTree()
{
    // Built on the first call and never deleted, so the benchmarks share one tree, and what one of
    // them adds to it stays there for those that run after it.
    static Tree* s_tree = new Tree();
    return *s_tree;
}

void BM_BoundPathGet(benchmark::State& state)
{
    // Called only so that the tree exists before the path is asked for a component in it.
    SharedTree();
    UIComponentPath path(".Bench@Item999");
    // This first call is outside the timed loop, which keeps the initial search for the component
    // out of the measurement.
    path.get();
    for (auto _ : state)
        benchmark::DoNotOptimize(path.get());
}
BENCHMARK(BM_BoundPathGet);

void BM_PathMissInLargeTree(benchmark::State& state)
{
    SharedTree();
    // The tree creates no component of this name, so each timed call ends without a result.
    UIComponentPath path(".Bench@Nothing");
    for (auto _ : state)
        benchmark::DoNotOptimize(path.get());
}
BENCHMARK(BM_PathMissInLargeTree);

void BM_HundredActions(benchmark::State& state)
{
    Tree& tree = SharedTree();
    // The casts are unchecked: they rely on the tree having made both items as ComponentVisual.
    auto* from = static_cast<ComponentVisual*>(tree.manager.FindComponent(AsciiString(".Bench@Item10")));
    auto* to = static_cast<ComponentVisual*>(tree.manager.FindComponent(AsciiString(".Bench@Item20")));
    for (auto _ : state)
    {
        // Clearing and refilling the list is kept off the clock, so that only UpdateAll is
        // measured, with a full hundred actions at the start of each iteration.
        state.PauseTiming();
        Action::ClearAll();
        for (int i = 0; i < 100; ++i)
        {
            // Takes every fifth item from Item100 (i = 0) to Item595 (i = 99), so the moved
            // objects are all different and none is Item10 or Item20, the two ends.
            const std::string id = ".Bench@Item" + std::to_string(100 + i * 5);
            auto* object = static_cast<ComponentVisual*>(tree.manager.FindComponent(AsciiString(id.c_str())));
            Action::AddAction(object, from, to, 10.0f, {}, true);
        }
        state.ResumeTiming();
        Action::UpdateAll(0.016f);
    }
    // The actions are held statically, not by this function, so the last batch is dropped here and
    // does not linger into another benchmark.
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
    // Room is made before timing starts, and clear() keeps the vector's capacity, so the loop
    // measures the making of triangles and not repeated allocation.
    triangles.reserve(200);
    for (auto _ : state)
    {
        triangles.clear();
        arc->AddTriangles(triangles, 0.016f);
        benchmark::DoNotOptimize(triangles.data());
    }
}
BENCHMARK(BM_FullArc);

// A 64 x 64 texture that is never drawn: the sprites only need its size.
class SizedTexture : public Texture2D
{
public:
    // The resource base is virtual, so this most derived class has to initialise it itself.
    SizedTexture() : Internal::ProfiledResourceInternal(TextureResourceName), Texture2D(1)
    {
        // Texture and image sizes are equal, so the image covers the whole texture without
        // padding.
        m_dataInfo.m_width = 64;
        m_dataInfo.m_height = 64;
        m_dataInfo.m_imageWidth = 64;
        m_dataInfo.m_imageHeight = 64;
        AutoInstanceDecrementDelayedAdd();
    }
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return 0x5EB00001u; }
    uint32_t GetHandle() override { return 0; }
};

// 50 capped sprites, each rebuilt and clipped once: the frame's work for a screen of buttons.
void BM_FiftyCappedSprites(benchmark::State& state)
{
    Tree& tree = SharedTree();
    SmartPtr<Texture2D> texture(new SizedTexture());
    std::vector<Kelm::ComponentCappedSprite*> sprites;
    for (int i = 0; i < 50; ++i)
    {
        const std::string id = "Capped" + std::to_string(i);
        auto* sprite = static_cast<Kelm::ComponentCappedSprite*>(
            tree.manager.CreateComponent(tree.screen, AsciiString("ComponentCappedSprite"), AsciiString(id.c_str())));
        // Widths run from 100 to 149, so no two sprites have the same size.
        sprite->SetSize(_Vector2<float>(100.0f + float(i), 40.0f));
        // Lays the sprites out in ten columns and five rows: sprite 49 lands at x = 9 * 90 = 810
        // and y = 4 * 50 = 200.
        sprite->SetPosition(_Vector3<float>(float(i % 10) * 90.0f, float(i / 10) * 50.0f, 0.0f));
        // With the 64 texel texture, the corners at 10 and 54 leave a cap of 10 on each side and a
        // middle of 44.
        sprite->GetPropertyMap().GetProperty<_Vector2<float>>(AsciiString("topLeft"))->SetValue(_Vector2<float>(10, 10));
        sprite->GetPropertyMap().GetProperty<_Vector2<float>>(AsciiString("bottomRight"))->SetValue(_Vector2<float>(54, 54));
        sprite->SetTexturePtr(texture);
        sprite->FinishLoading(true);
        sprites.push_back(sprite);
    }
    for (auto _ : state)
    {
        // One iteration covers all fifty sprites, so the reported time is for the whole set and
        // not for one sprite.
        for (Kelm::ComponentCappedSprite* sprite : sprites)
            sprite->UpdateSegmentationClipping();
        benchmark::DoNotOptimize(sprites.back()->GetVertexList().data());
    }
    // Counts the vertices of the last sprite alone, not the sum over the fifty.
    state.counters["vertices"] = double(sprites.back()->GetVertexList().size());
}
BENCHMARK(BM_FiftyCappedSprites);
} // namespace
