#include "engine/ui/core/user_interface_manager.h"

#include "engine/render/ui_convex_hull.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/draw_layer.h"
#include "engine/ui/core/entity_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

void AddThreeLayers(LatticeProjectConfiguration& configuration)
{
    const auto add = [&configuration](const char* name, int number, int renderTarget, int depthTest)
    {
        LayerDefinition layer;
        layer.name = AsciiString(name);
        layer.number = number;
        layer.renderTarget = renderTarget;
        layer.depthTest = depthTest;
        configuration.m_layers[LatticeProjectConfiguration::SkuName(layer.name)] = layer;
    };
    add("hud", 5, 0, 0);
    add("offscreen", 0, 1, 0);
    add("world", 3, 0, 1);
}

// A strict quad that draws its rectangle, or only vertices without an outline when told, and
// remembers which batch layer it was given.
class PackedQuad : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;

    void SetRect(float left, float top, float right, float bottom, bool outline = true)
    {
        m_rect = PlinthRectangleT<float>(left, top, right, bottom);
        m_hull.Clear();
        if (outline)
            Lattice::Clipping::SetConvexHullFromRectangle(m_rect, m_hull);
    }
    const Lattice::Clipping::UIConvexHull& GetConvexHull() const override { return m_hull; }
    void PrepareToDraw() override { ++prepared; }
    void Draw(VertBatchLayer* layer) override
    {
        drawnInto = layer->GetLayerIndex();
        const VertBatchVertex corners[4] = {
            VertBatchVertex{m_rect.left, m_rect.top, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0},
            VertBatchVertex{m_rect.right, m_rect.top, 0, 1, 0, 255, 255, 255, 255, 0, 0, 0},
            VertBatchVertex{m_rect.right, m_rect.bottom, 0, 1, 1, 255, 255, 255, 255, 0, 0, 0},
            VertBatchVertex{m_rect.left, m_rect.bottom, 0, 0, 1, 255, 255, 255, 255, 0, 0, 0}};
        if (drawsGeometry)
            layer->AddTriFan(corners, 4, nullptr, nullptr, nullptr, VERTBATCH_BLEND_ALPHA, 0);
    }

    int drawnInto = -1;
    int prepared = 0;
    bool drawsGeometry = true;

private:
    PlinthRectangleT<float> m_rect;
    Lattice::Clipping::UIConvexHull m_hull;
};
UIComponentTypeInfo PackedQuad::TypeInfo("DrawingPackedQuad", GenerateCustomTypeId(), 1, nullptr,
                                         &Component::TypeInfo,
                                         new GameCore::Entities::EntityBuilder<PackedQuad>("DrawingPackedQuad"));

class Drawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager = std::make_unique<UserInterfaceManager>();
        LatticeProjectConfiguration configuration;
        AddThreeLayers(configuration);
        m_manager->Init(configuration, AsciiString("~base"));
    }
    void TearDown() override { m_manager.reset(); }

    PackedQuad* Quad(float left, float top, float right, float bottom)
    {
        PackedQuad* quad = m_manager->CreateComponent<PackedQuad>(m_manager->GetRootComponent(), AsciiString("q"));
        quad->SetRect(left, top, right, bottom);
        return quad;
    }

    std::unique_ptr<UserInterfaceManager> m_manager;
};

TEST_F(Drawing, InitMakesALayerAndAnEntityPerDefinition)
{
    UserInterfaceManager& m = *m_manager;
    for (int number : {0, 3, 5})
    {
        ComponentDrawLayer* layer = m.GetComponentDrawLayer(number);
        ASSERT_NE(layer, nullptr) << number;
        EXPECT_EQ(layer->GetLayerIndex(), number);
        EXPECT_TRUE(layer->IsEmpty());
    }
    EXPECT_EQ(m.GetComponentDrawLayer(1), nullptr);
    EXPECT_EQ(m.GetComponentDrawLayer(UserInterfaceManager::c_debugLayer), nullptr);
    EXPECT_EQ(m.GetComponentDrawLayer(AsciiString("WORLD")), m.GetComponentDrawLayer(3));
    EXPECT_EQ(m.GetComponentDrawLayer(Component::GetLayerNameUseParent()), nullptr);
    EXPECT_EQ(m.GetComponentDrawLayer(AsciiString("")), nullptr);
    EXPECT_TRUE(m.GetComponentDrawLayer(0)->HasRenderTarget());
    EXPECT_FALSE(m.GetComponentDrawLayer(0)->IsDepthTestEnabled());
    EXPECT_TRUE(m.GetComponentDrawLayer(3)->IsDepthTestEnabled());
    EXPECT_FALSE(m.GetComponentDrawLayer(5)->HasRenderTarget());

    // The entities come in ascending layer order, whatever order the definitions had.
    const std::vector<GameCore::DrawLayer*>& entities = m.GetLayerEntities();
    ASSERT_EQ(entities.size(), 3u);
    EXPECT_EQ(entities[0]->GetLayerIndex(), 0);
    EXPECT_EQ(entities[1]->GetLayerIndex(), 3);
    EXPECT_EQ(entities[2]->GetLayerIndex(), 5);
    EXPECT_EQ(m.FindLayerEntity(AsciiString("Hud")), entities[2]);
    EXPECT_EQ(m.FindLayerEntity(AsciiString("none")), nullptr);

    m.Destroy();
    EXPECT_TRUE(m.GetLayerEntities().empty());
    EXPECT_EQ(m.GetComponentDrawLayer(5), nullptr);
}

TEST_F(Drawing, ALayerListsEachComponentOnceAndNeverOneMarkedForDeletion)
{
    ComponentDrawLayer& hud = *m_manager->GetComponentDrawLayer(5);
    ComponentDrawLayer& world = *m_manager->GetComponentDrawLayer(3);
    PackedQuad* a = Quad(0, 0, 1, 1);
    PackedQuad* b = Quad(0, 0, 1, 1);
    hud.AddComponent(a);
    hud.AddComponent(b);
    hud.AddComponent(a);
    // Queued again, a moves to the end and leaves its first slot empty.
    ASSERT_EQ(hud.GetCount(), 3u);
    EXPECT_EQ(hud.GetComponentAt(0), nullptr);
    EXPECT_EQ(hud.GetComponentAt(1), b);
    EXPECT_EQ(hud.GetComponentAt(2), a);
    EXPECT_EQ(hud.GetComponentAt(3), nullptr);
    // Another layer takes it from this one.
    world.AddComponent(b);
    EXPECT_EQ(hud.GetComponentAt(1), nullptr);
    EXPECT_EQ(world.GetComponentAt(0), b);

    PackedQuad* doomed = Quad(0, 0, 1, 1);
    m_manager->MarkComponentForDelete(doomed);
    world.AddComponent(doomed);
    EXPECT_EQ(world.GetCount(), 1u);

    hud.Clear();
    EXPECT_TRUE(hud.IsEmpty());
    EXPECT_EQ(hud.GetArrayPtr(), nullptr);
}

TEST_F(Drawing, PackingSharesBatchLayersUntilOutlinesOverlap)
{
    struct Rect
    {
        float left, top, right, bottom;
        bool outline;
    };
    struct Case
    {
        const char* name;
        std::vector<Rect> quads;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"three side by side, a fourth over the first",
         {{0, 0, 10, 10, true}, {20, 0, 30, 10, true}, {40, 0, 50, 10, true}, {5, 5, 15, 15, true}},
         {0, 0, 0, 1}},
        {"a chain of overlaps climbs one layer each",
         {{0, 0, 10, 10, true}, {5, 0, 15, 10, true}, {10, 0, 20, 10, true}},
         {0, 1, 2}},
        {"clear of the top layer, a quad lands just above what it overlaps below",
         {{0, 0, 10, 10, true}, {20, 0, 30, 10, true}, {25, 0, 35, 10, true}, {5, 0, 8, 10, true}},
         {0, 0, 1, 1}},
        {"a quad clear of everything drops to the bottom layer",
         {{0, 0, 10, 10, true}, {5, 0, 15, 10, true}, {40, 0, 50, 10, true}},
         {0, 1, 0}},
        {"geometry without an outline may cover anything, so the next quad goes above it",
         {{0, 0, 10, 10, false}, {40, 0, 50, 10, true}, {80, 0, 90, 10, true}},
         {0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        ComponentDrawLayer& layer = *m_manager->GetComponentDrawLayer(5);
        layer.Clear();
        std::vector<PackedQuad*> quads;
        for (const Rect& r : c.quads)
        {
            quads.push_back(Quad(r.left, r.top, r.right, r.bottom));
            quads.back()->SetRect(r.left, r.top, r.right, r.bottom, r.outline);
            layer.AddComponent(quads.back());
        }
        VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
        m_manager->ProcessDrawList(&layer, batch, true);
        std::vector<int> landed;
        int highest = 0;
        for (PackedQuad* quad : quads)
        {
            landed.push_back(quad->drawnInto);
            highest = std::max(highest, quad->drawnInto);
            EXPECT_EQ(quad->prepared, 1) << c.name;
        }
        EXPECT_EQ(landed, c.expected) << c.name;
        EXPECT_EQ(layer.GetHighestBatchLayer(), highest) << c.name;
    }
}

TEST_F(Drawing, WithoutPackingEachComponentTakesTheNextBatchLayer)
{
    ComponentDrawLayer& layer = *m_manager->GetComponentDrawLayer(5);
    PackedQuad* a = Quad(0, 0, 10, 10);
    PackedQuad* b = Quad(20, 0, 30, 10);
    layer.AddComponent(a);
    layer.AddComponent(b);
    layer.AddComponent(a);
    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    m_manager->ProcessDrawList(&layer, batch, false);
    EXPECT_EQ(b->drawnInto, 0);
    EXPECT_EQ(a->drawnInto, 1);
    // The slot index of the last component, empty slots counted.
    EXPECT_EQ(layer.GetHighestBatchLayer(), 2);
}

TEST_F(Drawing, HiddenOrDisabledListedComponentsDrawNothing)
{
    ComponentDrawLayer& layer = *m_manager->GetComponentDrawLayer(5);
    PackedQuad* hidden = Quad(0, 0, 10, 10);
    PackedQuad* disabled = Quad(0, 0, 10, 10);
    PackedQuad* shown = Quad(0, 0, 10, 10);
    hidden->SetVisible(false);
    disabled->SetIsEnabled(false);
    for (PackedQuad* quad : {hidden, disabled, shown})
        layer.AddComponent(quad);
    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    const uint64_t drawnBefore = m_manager->GetDrawStatistics().componentsDrawn;
    m_manager->ProcessDrawList(&layer, batch, true);
    EXPECT_EQ(hidden->drawnInto, -1);
    EXPECT_EQ(disabled->drawnInto, -1);
    // Nothing below it was drawn, so it takes the bottom layer.
    EXPECT_EQ(shown->drawnInto, 0);
    EXPECT_EQ(m_manager->GetDrawStatistics().componentsDrawn - drawnBefore, 1u);
}
} // namespace
