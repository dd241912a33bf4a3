/*
 * Checks the interface manager's drawing in three stages, each with its own fixture. Drawing fills
 * a layer's list by hand and packs it with ProcessDrawList into a local batch, Queueing lets
 * Update build the lists from a component tree, and DrawingGL runs Draw against a headless context
 * and reads back state and pixels. The stages are joined by ComponentDrawLayer: an update or a
 * test writes its list, and the draw pass turns that list into batch layer numbers, which the
 * fixture quads record in drawnInto. DisplayManager, MatrixManager and FileManager are shared by
 * the whole process, so what one test leaves in them is seen by the next.
 */
#include "engine/ui/core/user_interface_manager.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/gl_calls.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_target.h"
#include "engine/render/render_test_context.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_render_target.h"
#include "engine/ui/core/draw_layer.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_scene.h"
#include "engine/ui/core/visual_quad_fixture.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// The three definitions go in as 5, 0, 3, so the ascending order checked later cannot come from
// the order of insertion. Each has one trait of its own: hud is plain, offscreen has a render
// target and world has the depth test.
void AddThreeLayers(LatticeProjectConfiguration& configuration)
{
    // The map key is built from the layer's own name, so a second definition with the same name
    // would land on the same key.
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

    // Sets the rectangle that Draw emits and the outline that packing compares. The two are
    // separate on purpose: with outline false the quad still emits its geometry, but offers an
    // empty hull.
    void SetRect(float left, float top, float right, float bottom, bool outline = true)
    {
        m_rect = PlinthRectangleT<float>(left, top, right, bottom);
        // Cleared before the test on outline, so a quad first given an outline and then set again
        // without one does not keep the old hull.
        m_hull.Clear();
        if (outline)
            Lattice::Clipping::SetConvexHullFromRectangle(m_rect, m_hull);
    }
    const Lattice::Clipping::UIConvexHull& GetConvexHull() const override { return m_hull; }
    void PrepareToDraw() override { ++prepared; }
    // Notes the batch layer and the restriction state first, then tries the optional detach, then
    // emits the geometry. The state is read before the detach so that it is the one the draw pass
    // set up, whatever the detach does.
    void Draw(VertBatchLayer* layer) override
    {
        drawnInto = layer->GetLayerIndex();
        restrictedWhileDrawn = Lattice::IsRestrictedModification();
        // Attempts a change to the tree from inside a draw callback. Within a draw pass it is
        // expected to have no effect, which the test sees by looking at the victim's parent
        // afterwards.
        if (detachWhileDrawn != nullptr)
            detachWhileDrawn->DetachFromParent(GameCore::HierarchyChangeReason::Detach);
        // The corners run round the rectangle from the top left, as a triangle fan needs; in any
        // crossing order the two triangles would not cover it. All are opaque white, which the
        // pixel checks rely on.
        const VertBatchVertex corners[4] = {
            VertBatchVertex{m_rect.left, m_rect.top, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0},
            VertBatchVertex{m_rect.right, m_rect.top, 0, 1, 0, 255, 255, 255, 255, 0, 0, 0},
            VertBatchVertex{m_rect.right, m_rect.bottom, 0, 1, 1, 255, 255, 255, 255, 0, 0, 0},
            VertBatchVertex{m_rect.left, m_rect.bottom, 0, 0, 1, 255, 255, 255, 255, 0, 0, 0}};
        if (drawsGeometry)
            layer->AddTriFan(corners, 4, nullptr, nullptr, nullptr, VERTBATCH_BLEND_ALPHA, 0);
    }

    // Stays at -1 until Draw runs, so -1 reads as never drawn. Nothing resets it between passes: a
    // test that draws twice sets it back by hand.
    int drawnInto = -1;
    bool restrictedWhileDrawn = false;
    Component* detachWhileDrawn = nullptr;
    // Counts the PrepareToDraw calls; packing a list is expected to make exactly one for each quad
    // drawn.
    int prepared = 0;
    bool drawsGeometry = true;

private:
    PlinthRectangleT<float> m_rect;
    Lattice::Clipping::UIConvexHull m_hull;
};
// The type derives from Component in the type system as it does in C++, and the entity builder is
// what makes instances of this class by type.
UIComponentTypeInfo PackedQuad::TypeInfo("DrawingPackedQuad", GenerateCustomTypeId(), 1, nullptr,
                                         &Component::TypeInfo,
                                         new GameCore::Entities::EntityBuilder<PackedQuad>("DrawingPackedQuad"));

class Drawing : public ::testing::Test
{
protected:
    // Every test gets a new manager with the three layers. No update is run here, so the lists
    // hold just what a test puts in them.
    void SetUp() override
    {
        m_manager = std::make_unique<UserInterfaceManager>();
        LatticeProjectConfiguration configuration;
        AddThreeLayers(configuration);
        m_manager->Init(configuration, AsciiString("~base"));
    }
    void TearDown() override { m_manager.reset(); }

    // Makes the quad a child of the root but does not queue it; the caller adds it to a layer, or
    // leaves it out.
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
    // A number without a definition gives null, and so does the debug layer, which is drawn
    // without having a list of its own.
    EXPECT_EQ(m.GetComponentDrawLayer(1), nullptr);
    EXPECT_EQ(m.GetComponentDrawLayer(UserInterfaceManager::c_debugLayer), nullptr);
    // Names are matched without regard to case. The reserved name for the parent's layer and the
    // empty name stand for no layer, so both give null.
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
    // The free look-up goes to the running manager; a source-qualified name finds no source.
    EXPECT_EQ(Lattice::GetComponentDrawLayer(AsciiString("hud")), m.GetComponentDrawLayer(5));
    EXPECT_EQ(Lattice::GetComponentDrawLayer(AsciiString("game.hud")), nullptr);

    // Destroy empties the entity list and the layer look-up at once. TearDown then deletes the
    // manager after it was already destroyed, so the destructor has to cope with that.
    m.Destroy();
    EXPECT_TRUE(m.GetLayerEntities().empty());
    EXPECT_EQ(m.GetComponentDrawLayer(5), nullptr);
}

// The rule behind this test is that a component sits in at most one slot of one layer. Adding it
// again clears the old slot instead of closing the gap, so the indices of the other components
// stay put and a reader must expect null slots.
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
    // An index past the end gives null, the same as an empty slot, so the count is needed to tell
    // the two apart.
    EXPECT_EQ(hud.GetComponentAt(3), nullptr);
    // Another layer takes it from this one.
    world.AddComponent(b);
    // The slot in hud is emptied although only world was called: the move reaches across layers.
    EXPECT_EQ(hud.GetComponentAt(1), nullptr);
    EXPECT_EQ(world.GetComponentAt(0), b);

    PackedQuad* doomed = Quad(0, 0, 1, 1);
    m_manager->MarkComponentForDelete(doomed);
    world.AddComponent(doomed);
    // The count is still 1, so the component marked for deletion was refused outright and did not
    // even leave an empty slot.
    EXPECT_EQ(world.GetCount(), 1u);

    hud.Clear();
    EXPECT_TRUE(hud.IsEmpty());
    EXPECT_EQ(hud.GetArrayPtr(), nullptr);
}

// Packing looks from the top batch layer downwards. A quad sinks past each layer it is clear of
// and lands one above the first layer holding something it overlaps, or at 0 if there is none.
// This keeps the painting order where quads overlap and shares batch layers where they do not.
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
    // In the third case, the quad at 25 to 35 overlaps the one at 20 to 30 and goes to layer 1.
    // The last, at 5 to 8, is clear of layer 1 but overlaps the quad at 0 to 10 in layer 0, so it
    // lands on 1 as well. In the last case the quad without an outline blocks layer 0 for both
    // that follow; these are clear of each other and share layer 1.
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
        // The cases share one draw layer, so without this the quads of the case before would be
        // packed again and push the new ones upwards.
        layer.Clear();
        std::vector<PackedQuad*> quads;
        for (const Rect& r : c.quads)
        {
            quads.push_back(Quad(r.left, r.top, r.right, r.bottom));
            // Quad always gives an outline; this second call applies the one the case asks for.
            quads.back()->SetRect(r.left, r.top, r.right, r.bottom, r.outline);
            layer.AddComponent(quads.back());
        }
        // A new batch for each case, so no batch layers carry over from the last one.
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
        // The layer keeps the highest batch layer it used, which must be the largest index any
        // quad was given.
        EXPECT_EQ(layer.GetHighestBatchLayer(), highest) << c.name;
    }
}

// Queueing a, b, a leaves the slots empty, b, a. Though the quads do not overlap, each takes a
// batch layer of its own: b gets 0 and a gets 1, since the empty slot uses up no batch layer.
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

// The quads are listed by hand, which bypasses any filtering by the update, so this shows that the
// draw pass tests visibility and enabling for itself. All three share one rectangle: had the first
// two been drawn, the last would have landed on batch layer 2.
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
    // Compared as a difference, so the check does not depend on what the counter held before.
    const uint64_t drawnBefore = m_manager->GetDrawStatistics().componentsDrawn;
    m_manager->ProcessDrawList(&layer, batch, true);
    EXPECT_EQ(hidden->drawnInto, -1);
    EXPECT_EQ(disabled->drawnInto, -1);
    // Nothing below it was drawn, so it takes the bottom layer.
    EXPECT_EQ(shown->drawnInto, 0);
    EXPECT_EQ(m_manager->GetDrawStatistics().componentsDrawn - drawnBefore, 1u);
}

// --- Queueing during the update ---------------------------------------------------------------

class Queueing : public Drawing
{
protected:
    void SetUp() override
    {
        Drawing::SetUp();
        // Without a view the display has no size, and everything would be off screen.
        DisplayManager* display = DisplayManager::GetInstance();
        // The display is a singleton that outlives the test, so its view is kept here and put back
        // in TearDown.
        m_savedViewport = display->GetViewport();
        display->SetWindowSize(0, 320, 0, 480);
        m_screen = m_manager->CreateComponent<DrawFixture::Screen>(m_manager->GetRootComponent(), AsciiString("s"));
        m_screen->SetViewport(480, 320);
        // The children made later have draw layer -1 unless told otherwise, so they inherit layer
        // 5 from this screen.
        m_screen->SetDrawLayer(5);
    }

    void TearDown() override
    {
        // SetWindowSize takes the vertical pair before the horizontal one, hence y0 and y1 first.
        DisplayManager::GetInstance()->SetWindowSize(m_savedViewport.y0, m_savedViewport.y1, m_savedViewport.x0,
                                                     m_savedViewport.x1);
        Drawing::TearDown();
    }

    // A layer of -1 means the component uses its parent's; any other number is taken as its own.
    template <typename T>
    T* Make(Component* parent, const char* id, int layer = -1)
    {
        T* made = m_manager->CreateComponent<T>(parent, AsciiString(id));
        made->SetDrawLayer(layer);
        return made;
    }
    DrawFixture::Quad* QuadAt(Component* parent, const char* id, float x, float y, float w, float h)
    {
        DrawFixture::Quad* quad = Make<DrawFixture::Quad>(parent, id);
        quad->SetPosition(_Vector3<float>(x, y, 0));
        quad->SetSize(_Vector2<float>(w, h));
        return quad;
    }
    // Timing goes first so that the manager's update belongs to a new frame. UpdateScreenNow
    // behaves differently before and after the update of a frame, so the two calls must stay
    // paired in this order.
    void Frame()
    {
        Timing::Update();
        m_manager->Update(0.016f);
    }
    // Gives the ids in list order, which is the drawing order, and skips empty slots. A layer that
    // does not exist gives an empty result, the same as a layer with nothing in it.
    std::vector<std::string> Listed(int layer) const
    {
        std::vector<std::string> ids;
        const ComponentDrawLayer* found = m_manager->GetComponentDrawLayer(layer);
        for (unsigned int i = 0; found != nullptr && i < found->GetCount(); ++i)
        {
            if (const Component* c = found->GetComponentAt(i))
                ids.push_back(c->GetId()._GetPtr());
        }
        return ids;
    }

    DrawFixture::Screen* m_screen = nullptr;
    DisplayManager::Viewport m_savedViewport;
};

TEST_F(Queueing, EachDrawableGoesToItsOwnOrItsParentsLayerAndRenderTargetsRedirectTheirChildren)
{
    using Strings = std::vector<std::string>;
    DrawFixture::Quad* a = Make<DrawFixture::Quad>(m_screen, "a");
    // Draws nothing itself but passes layer 3 on: b inherits it, while c starts with its own layer
    // 5 in spite of its parents.
    ComponentVisual* plain = Make<ComponentVisual>(m_screen, "plain", 3);
    DrawFixture::Quad* b = Make<DrawFixture::Quad>(plain, "b");
    DrawFixture::Quad* c = Make<DrawFixture::Quad>(b, "c", 5);
    ComponentRenderTarget* target = Make<ComponentRenderTarget>(m_screen, "target");
    target->SetRenderTargetLayerName(AsciiString("OffScreen"));
    Make<DrawFixture::Quad>(target, "inTarget");
    // A render target component without a layer name has nowhere to send its children, so the
    // child is listed in no layer. The name below that matches no layer ends the same way.
    Make<DrawFixture::Quad>(Make<ComponentRenderTarget>(m_screen, "unnamed"), "hiddenByUnnamed");
    ComponentRenderTarget* unknown = Make<ComponentRenderTarget>(m_screen, "unknown");
    unknown->SetRenderTargetLayerName(AsciiString("nosuch"));
    Make<DrawFixture::Quad>(unknown, "hiddenByUnknown");
    DrawFixture::Quad* hidden = Make<DrawFixture::Quad>(m_screen, "hidden");
    hidden->SetVisible(false);
    Make<DrawFixture::Quad>(hidden, "underHidden");
    DrawFixture::Quad* frozen = Make<DrawFixture::Quad>(m_screen, "frozen");
    // Switching off updating is enough to keep a drawable out of the list, even while it is
    // visible.
    frozen->SetUpdating(false);
    // Layer 7 has no definition, so this quad is dropped; it does not fall back to its parent's
    // layer.
    Make<DrawFixture::Quad>(m_screen, "noSuchLayer", 7);
    Make<DrawFixture::Quad>(m_screen, "last");

    Frame();
    // Named "< use parent >" once loaded, a component set to another layer goes back to its
    // parent's.
    EXPECT_EQ(c->GetResolvedDrawLayer(), 5);
    // The property changes the component's own layer at once, to -1, but the resolved layer and
    // the lists follow only with the next update.
    c->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("layerName"), Component::GetLayerNameUseParent());
    ASSERT_EQ(c->GetDrawLayer(), -1);
    Frame();
    // A plain visual draws nothing and is not listed; its children still are. Render targets are
    // listed in their own layer like any drawable; their children go elsewhere or nowhere.
    EXPECT_EQ(Listed(5), (Strings{"a", "target", "unnamed", "unknown", "last"}));
    EXPECT_EQ(Listed(3), (Strings{"b", "c"}));
    EXPECT_EQ(Listed(0), (Strings{"inTarget"}));
    EXPECT_EQ(a->GetResolvedDrawLayer(), 5);
    EXPECT_EQ(c->GetResolvedDrawLayer(), 3);
    EXPECT_EQ(plain->GetResolvedDrawLayer(), 3);

    // The next update lists the same components once more, not twice.
    Frame();
    EXPECT_EQ(Listed(5), (Strings{"a", "target", "unnamed", "unknown", "last"}));
    // Listed skips empty slots and so would hide any left over from the frame before. The raw
    // count of 5 shows that there are none.
    EXPECT_EQ(m_manager->GetComponentDrawLayer(5)->GetCount(), 5u);

    // What no longer qualifies drops out at the next update.
    b->SetVisible(false);
    Frame();
    EXPECT_EQ(Listed(3), Strings{});
}

// UpdateScreenNow serves a screen that appears when the frame's update has already run. It appends
// the screen's drawables to the lists as they stand, without disturbing what is there, and the
// following updates must not list them twice.
TEST_F(Queueing, AScreenShownAfterTheFramesUpdateIsBroughtIntoThatFrame)
{
    using Strings = std::vector<std::string>;
    Make<DrawFixture::Quad>(m_screen, "a");
    Frame();
    ASSERT_EQ(Listed(5), Strings{"a"});

    // Shown by the game after the interface's update: the frame would draw the screen only in the
    // next one.
    DrawFixture::Screen* late =
        m_manager->CreateComponent<DrawFixture::Screen>(m_manager->GetRootComponent(), AsciiString("late"));
    late->SetViewport(480, 320);
    late->SetDrawLayer(5);
    Make<DrawFixture::Quad>(late, "shown");
    DrawFixture::Quad* later = Make<DrawFixture::Quad>(late, "later");
    // The disabled quad shows that the late update applies the same filter as the ordinary one:
    // only shown joins the list.
    later->SetEnabled(false);
    EXPECT_EQ(Listed(5), Strings{"a"});
    m_manager->UpdateScreenNow(late);
    EXPECT_EQ(Listed(5), (Strings{"a", "shown"}));
    EXPECT_GE(late->GetLastUpdatedFrame(), 0);

    // The next frames list it as any other; a part shown later joins it.
    Frame();
    later->SetEnabled(true);
    Frame();
    EXPECT_EQ(Listed(5), (Strings{"a", "shown", "later"}));

    // Before the frame's update it only makes room: the update brings the screen in, once.
    Timing::Update();
    // Time has moved to a new frame but the manager has not been updated for it, so the lists
    // still hold the frame before. Adding the screen here as well would list it twice once Update
    // runs.
    m_manager->UpdateScreenNow(late);
    EXPECT_EQ(Listed(5), (Strings{"a", "shown", "later"}));
    m_manager->Update(0.016f);
    EXPECT_EQ(Listed(5), (Strings{"a", "shown", "later"}));
    // A component that is no screen of the root is left alone.
    m_manager->UpdateScreenNow(later);
    EXPECT_EQ(Listed(5), (Strings{"a", "shown", "later"}));
}

TEST_F(Queueing, NonStrictComponentsDrawAboveStrictOnes)
{
    DrawFixture::Quad* strict = QuadAt(m_screen, "strict", 0, 0, 10, 10);
    DrawFixture::Quad* loose = QuadAt(m_screen, "loose", 50, 0, 10, 10);
    // A component without strict sorting takes no part in the overlap tests, so packing cannot
    // slide others beneath it.
    loose->SetStrictSorting(false);
    DrawFixture::Quad* after = QuadAt(m_screen, "after", 100, 0, 10, 10);
    DrawFixture::Quad* looseAgain = QuadAt(m_screen, "looseAgain", 150, 0, 10, 10);
    looseAgain->SetStrictSorting(false);
    Frame();
    VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    m_manager->ProcessDrawList(m_manager->GetComponentDrawLayer(5), batch, true);
    // Nothing overlaps, yet the non-strict quad goes above the strict one, the strict quad after it
    // above that (its geometry has no outline to test against), and so on.
    EXPECT_EQ(strict->drawnInto, 0);
    EXPECT_EQ(loose->drawnInto, 1);
    EXPECT_EQ(after->drawnInto, 2);
    EXPECT_EQ(looseAgain->drawnInto, 3);

    // With obscured culling off every component is strict, so the four share the bottom layer.
    m_manager->SetCullObscured(false);
    // The list is the same one, with no update in between, so the culling switch is read while
    // packing. The batch is reused too, and the numbering starts from 0 again.
    m_manager->ProcessDrawList(m_manager->GetComponentDrawLayer(5), batch, true);
    for (const DrawFixture::Quad* quad : {strict, loose, after, looseAgain})
        EXPECT_EQ(quad->drawnInto, 0) << quad->GetId()._GetPtr();
}

// The component's size becomes whole-pixel bounds on the layer it names. Sizes round to the
// nearest pixel, so 100.4 by 50.5 gives 100 by 51; with the origin in the centre, 40 by 20 runs
// from -20, -10 to 20, 10.
TEST_F(Queueing, ARenderTargetComponentPlacesItsLayersTarget)
{
    ComponentDrawLayer& offscreen = *m_manager->GetComponentDrawLayer(0);
    struct Case
    {
        float width, height;
        bool fromCenter;
        PlinthRectangleT<int32_t> expected;
    };
    const Case cases[] = {
        {100.4f, 50.5f, false, {0, 0, 100, 51}},
        {40.0f, 20.0f, true, {-20, -10, 20, 10}},
    };
    for (const Case& c : cases)
    {
        ComponentRenderTarget* target = Make<ComponentRenderTarget>(m_screen, "target");
        target->SetRenderTargetLayerName(AsciiString("offscreen"));
        target->SetPosition(_Vector3<float>(30, 40, 0));
        target->SetSize(_Vector2<float>(c.width, c.height));
        target->SetOriginFromCenter(c.fromCenter);
        // The transform the update reads is the one the previous post-update made.
        Frame();
        Frame();
        const PlinthRectangleT<int32_t>& bounds = offscreen.GetRenderTargetContainer().GetRenderTargetBounds();
        EXPECT_EQ(bounds.left, c.expected.left) << c.width;
        EXPECT_EQ(bounds.top, c.expected.top) << c.width;
        EXPECT_EQ(bounds.right, c.expected.right) << c.width;
        EXPECT_EQ(bounds.bottom, c.expected.bottom) << c.width;
        // The model matrix takes the screen back into the component's own space.
        const _Matrix44<float>& model = offscreen.GetRenderTargetContainer().GetRenderTargetModelMatrix();
        EXPECT_TRUE(_Matrix44<float>::Equals(model, target->GetAbsoluteTransformInverse().ToMtx44()));
        // Element 12 is the x translation. It is not zero because the component sits at x 30;
        // without this check two identity matrices would pass the comparison above.
        EXPECT_NE(model.m[12], 0.0f);
        // Removed before the next case, so that two components do not both place the same layer's
        // target.
        DestroyEntity(target);
    }

    // Narrower than half a pixel: the layer keeps the bounds it had.
    ComponentRenderTarget* thin = Make<ComponentRenderTarget>(m_screen, "thin");
    thin->SetRenderTargetLayerName(AsciiString("offscreen"));
    thin->SetSize(_Vector2<float>(0.4f, 30.0f));
    Frame();
    // The width of 40 is left over from the centred case, -20 to 20, so this check depends on that
    // case having run last.
    EXPECT_EQ(offscreen.GetRenderTargetWidth(), 40);

    // The component clips its children, whatever it is told after loading.
    thin->SetClipsChildren(false);
    EXPECT_TRUE(thin->GetClipsChildren());
}

// --- Drawing with GL --------------------------------------------------------------------------

constexpr int c_side = 64;
// Refers to the helper function and not to a context, so each use has to call it.
constexpr auto& Context = Testing::SharedContext<c_side, c_side>;

// This folder's programs sit one level deeper than the render folder's, which the shared helper
// counts from.
FileSystem_Direct* MountContent(unsigned int mountId)
{
    // The pointer is returned because TearDown needs the same one to take the system out of the
    // file manager again.
    FileSystem_Direct* content = new FileSystem_Direct();
    content->Initialise(Testing::BuiltContentFolder().c_str(), true);
    FileManager::GetInstance()->AddSystem(content, mountId, 1);
    return content;
}

// Notes the layer of every Draw message and refuses the one it is told to.
struct DrawListener
{
    UIMessageListener listener{0, UIMessageType::Draw};
    std::vector<int> seen;
    // No layer in these tests has the number -100, so by default nothing is refused.
    int refuse = -100;

    // The delegate keeps the address of this object, so a listener must stay where it was
    // constructed and must not be copied.
    DrawListener() { listener.GetHandler().Add(UIMessageListener::Handler::DelegateType(this, &DrawListener::On)); }
    // The cast relies on the listener being registered for Draw messages alone. The layer is noted
    // before the refusal, so seen also holds the refused ones, and the response is left untouched
    // unless it is to abort.
    void On(const UIMessage& message, int32_t& response, bool&)
    {
        const int layer = static_cast<const UIMessageDataDraw*>(message.data)->GetLayer();
        seen.push_back(layer);
        if (layer == refuse)
            response = UIMessageResponse::Abort;
    }
};

// Replaces the debug drawing hook to record that it ran, with which batch layer and under what
// restriction. The base version is not called, so the debug pass adds no geometry from here.
class DebugDrawingManager : public UserInterfaceManager
{
public:
    void DrawDebugDrawLayer(VertBatchLayer* layer) override
    {
        ++debugDraws;
        debugLayer = layer;
        restrictedWhileDebugDrawn = Lattice::IsRestrictedModification();
    }
    bool restrictedWhileDebugDrawn = false;
    int debugDraws = 0;
    VertBatchLayer* debugLayer = nullptr;
};

class DrawingGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests need not check
        // the context again.
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = MountContent(0xC1u);
        MatrixManager::m_instance.Init();
        DisplayManager::GetInstance()->Init(nullptr, "", false);
        LatticeProjectConfiguration configuration;
        AddThreeLayers(configuration);
        m_manager = std::make_unique<DebugDrawingManager>();
        m_manager->Init(configuration, AsciiString("~base"));
        // The manager is given a pointer into the fixture, so the listener must live as long as
        // the manager does.
        m_manager->AddMessageListener(&m_listener.listener);
        glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
        glViewport(0, 0, c_side, c_side);
        // Blue, so that neither the white of the quads nor the transparent black of a cleared
        // target can be taken for an untouched screen.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        // The manager goes first, while the listener and the content mount it was set up with
        // still exist. Left to the destructors, the listener would go before it, since members are
        // destroyed in reverse order.
        m_manager.reset();
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    // Puts the quad straight into the layer's list. These tests run no update, so the list stays
    // as filled for any number of draws.
    PackedQuad* QueuedQuad(int layer, float left, float top, float right, float bottom)
    {
        PackedQuad* quad = m_manager->CreateComponent<PackedQuad>(m_manager->GetRootComponent(), AsciiString("q"));
        quad->SetRect(left, top, right, bottom);
        m_manager->GetComponentDrawLayer(layer)->AddComponent(quad);
        return quad;
    }

    // Declared first, so it is built before the other members and destroyed after them; SetUp, the
    // test and TearDown all run within its scope.
    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    std::unique_ptr<DebugDrawingManager> m_manager;
    DrawListener m_listener;
};

// Of the twelve layer numbers asked for, only 3 and 5 have something listed, so only they send a
// message. Layer 3 is refused, which leaves twelve requests, two messages and one layer drawn.
TEST_F(DrawingGL, OnlyLayersWithComponentsAskAndARefusalSuppressesItsLayerAlone)
{
    PackedQuad* world = QueuedQuad(3, 0, 0, 10, 10);
    PackedQuad* hud = QueuedQuad(5, 0, 0, 10, 10);
    m_listener.refuse = 3;
    for (int layer = 0; layer < 12; ++layer)
        m_manager->Draw(layer);
    EXPECT_EQ(m_listener.seen, (std::vector<int>{3, 5}));
    EXPECT_EQ(world->drawnInto, -1);
    EXPECT_EQ(hud->drawnInto, 0);
    EXPECT_EQ(m_manager->GetDrawStatistics().layerDrawRequests, 12u);
    EXPECT_EQ(m_manager->GetDrawStatistics().layersDrawn, 1u);

    // The debug layer has no definition and still draws, through its hook.
    m_manager->DrawComponentBounds();
    EXPECT_EQ(m_listener.seen.back(), UserInterfaceManager::c_debugLayer);
    EXPECT_EQ(m_manager->debugDraws, 1);
    ASSERT_NE(m_manager->debugLayer, nullptr);
    m_listener.refuse = UserInterfaceManager::c_debugLayer;
    m_manager->DrawComponentBounds();
    // Still 1: the debug layer asks in the same way as the others, and a refusal keeps the hook
    // from being called.
    EXPECT_EQ(m_manager->debugDraws, 1);

    // With drawing switched off the message still goes out, and nothing is drawn.
    m_manager->SetDrawEnabled(false);
    // Set back because the earlier draw left 0 here, which would hide whether the next one drew.
    hud->drawnInto = -1;
    m_manager->Draw(5);
    EXPECT_EQ(m_listener.seen.back(), 5);
    EXPECT_EQ(hud->drawnInto, -1);
}

// A layer's pass and the debug pass restrict changes to the attached tree for their duration: a
// draw callback that detaches an attached component leaves it where it is.
TEST_F(DrawingGL, TheDrawPassesRestrictChangesToTheAttachedTree)
{
    PackedQuad* hud = QueuedQuad(5, 0, 0, 10, 10);
    Component* victim = m_manager->CreateComponent<Component>(m_manager->GetRootComponent(), AsciiString("victim"));
    ASSERT_NE(victim, nullptr);
    hud->detachWhileDrawn = victim;
    // The restriction has to be off to begin with, or finding it on during the draw would prove
    // nothing.
    ASSERT_FALSE(Lattice::IsRestrictedModification());
    m_manager->Draw(5);
    EXPECT_EQ(hud->drawnInto, 0);
    EXPECT_TRUE(hud->restrictedWhileDrawn);
    EXPECT_EQ(victim->GetParent(), m_manager->GetRootComponent()) << "still attached";
    EXPECT_FALSE(Lattice::IsRestrictedModification()) << "lifted after the pass";
    m_manager->DrawComponentBounds();
    EXPECT_EQ(m_manager->debugDraws, 1);
    EXPECT_TRUE(m_manager->restrictedWhileDebugDrawn);
    EXPECT_FALSE(Lattice::IsRestrictedModification());
    // The quad outlives this check, so the request is withdrawn to keep any later draw from trying
    // the detach again.
    hud->detachWhileDrawn = nullptr;
}

// The state is set to unusual values, a layer is drawn, and the values are read back twice: from
// the display manager's caches and from GL itself. A cache that is restored while GL is not, or
// the other way round, would make later state changes go wrong, so both have to match.
TEST_F(DrawingGL, ALayerPutsBackTheStateItFound)
{
    QueuedQuad(5, 0, 0, 10, 10);
    DisplayManager* display = DisplayManager::GetInstance();
    FontInterface* fonts = FontInterface::GetInstance();
    MatrixManager& matrices = MatrixManager::m_instance;
    // Everything the draw sets, first set to something else.
    fonts->SetVerticalSign(1.0f);
    display->SetCullMode(DisplayManager::CULL_CLOCKWISE);
    display->SetTextureWrapS(0, TextureSamplerSettings::TEXTURE_WRAP_CLAMP);
    display->SetTextureWrapT(0, TextureSamplerSettings::TEXTURE_WRAP_CLAMP);
    display->SetDepthBuffer(true);
    display->SetDepthBufferWrite(true);
    display->SetDepthFunc(DisplayManager::COMPARE_GREATER);
    display->SetAlphaBlend(false);
    display->SetSrcDestBlend(DisplayManager::BLEND_ONE, DisplayManager::BLEND_ZERO, DisplayManager::BLEND_DEST_ALPHA,
                             DisplayManager::BLEND_ZERO);
    _Matrix44<float> marks[4];
    for (int i = 0; i < 4; ++i)
    {
        marks[i] = _Matrix44<float>::Identity;
        // Each stack gets a different x translation, 1 to 4, so a matrix put back on the wrong
        // stack shows up as surely as one not put back at all.
        marks[i].m[12] = float(i + 1);
    }
    matrices.m_projectionStack.Set(marks[0]);
    matrices.m_viewStack.Set(marks[1]);
    matrices.m_worldStack.Set(marks[2]);
    matrices.m_textureStack.Set(marks[3]);

    // A layer with nothing to draw makes no GL state call at all.
    GL::ResetCallCounts();
    // Layer 3 is defined but has nothing listed, so Draw has to leave before it touches any state.
    m_manager->Draw(3);
    EXPECT_EQ(GL::GetTotalCallCount(), 0u);

    m_manager->Draw(5);
    EXPECT_GT(GL::GetDrawCallCount(), 0u);
    // The draw changed GL's state on its way and set each change back.
    EXPECT_GT(GL::GetCallCount(GL::Entry::BlendFuncSeparate), 0u);
    EXPECT_EQ(fonts->GetVerticalSign(), 1.0f);
    EXPECT_EQ(display->GetCullMode(), DisplayManager::CULL_CLOCKWISE);
    EXPECT_EQ(display->GetPlatformWrapS(), unsigned(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(display->GetPlatformWrapT(), unsigned(GL_CLAMP_TO_EDGE));
    EXPECT_TRUE(display->GetDepthBuffer());
    EXPECT_TRUE(display->GetDepthBufferWrite());
    EXPECT_EQ(display->GetDepthFunc(), DisplayManager::COMPARE_GREATER);
    EXPECT_FALSE(display->GetAlphaBlend());
    EXPECT_EQ(display->GetSrcBlend(), DisplayManager::BLEND_ONE);
    EXPECT_EQ(display->GetDestBlend(), DisplayManager::BLEND_ZERO);
    EXPECT_EQ(display->GetSrcBlendAlpha(), DisplayManager::BLEND_DEST_ALPHA);
    EXPECT_EQ(display->GetDestBlendAlpha(), DisplayManager::BLEND_ZERO);
    // GL itself agrees with the display's caches.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_GREATER);
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ZERO);
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_TRUE);
    const MatrixStack* stacks[4] = {&matrices.m_projectionStack, &matrices.m_viewStack, &matrices.m_worldStack,
                                    &matrices.m_textureStack};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(_Matrix44<float>::Equals(stacks[i]->GetCurrent(), marks[i])) << i;
}

TEST_F(DrawingGL, ARenderTargetLayerDrawsIntoItsTextureAndIsSkippedWithoutASize)
{
    ComponentDrawLayer& layer = *m_manager->GetComponentDrawLayer(0);
    PackedQuad* quad = QueuedQuad(0, 0, 0, 8, 8);
    // GL rows run upwards, so row 60 of 64 is four pixels below the top edge, in the corner where
    // the quad would show up if its layer were drawn to the screen.
    const auto screenPixel = [] { return Testing::PixelAt(4, c_side - 4); };
    const std::array<uint8_t, 4> clear = screenPixel();

    // No size: no texture, nothing drawn anywhere, the screen left as it was.
    GL::ResetCallCounts();
    m_manager->Draw(0);
    // The layer gives out a weak handle; locking it gives an empty pointer as long as no texture
    // has been made.
    EXPECT_FALSE(layer.GetRenderTarget().Lock());
    EXPECT_EQ(GL::GetDrawCallCount(), 0u);
    EXPECT_EQ(screenPixel(), clear);

    layer.SetRenderTargetBounds(PlinthRectangleT<int32_t>(0, 0, 16, 16));
    // Set back so that the 0 expected below can come only from the second draw.
    quad->drawnInto = -1;
    m_manager->Draw(0);
    SmartPtr<Texture2DRenderTarget> texture = layer.GetRenderTarget().Lock();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetWidth(), 16u);
    EXPECT_EQ(texture->m_hasAlpha, 0u);
    EXPECT_EQ(quad->drawnInto, 0);
    EXPECT_EQ(screenPixel(), clear) << "the layer went to the screen";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The quad covers the target's top-left quarter, white on cleared transparent black.
    ASSERT_TRUE(texture->BeginRender(_Vector3<float>(1, 1, 1)));
    std::array<uint8_t, 4> inside = {};
    std::array<uint8_t, 4> outside = {};
    // Rows run bottom-up in GL: the top-left quarter is at high y.
    glReadPixels(2, 13, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside.data());
    glReadPixels(12, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside.data());
    texture->EndRender();
    EXPECT_EQ(inside, (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(outside, (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

// Draws a white square over the left half of whatever batch layer it is handed.
struct HalfFill
{
    int calls = 0;
    void Draw(VertBatchLayer* layer)
    {
        ++calls;
        // 8 wide by 16 high, which is the left half of the 16 by 16 target used in the test.
        const VertBatchVertex corners[4] = {VertBatchVertex{0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0},
                                            VertBatchVertex{8, 0, 0, 1, 0, 255, 255, 255, 255, 0, 0, 0},
                                            VertBatchVertex{8, 16, 0, 1, 1, 255, 255, 255, 255, 0, 0, 0},
                                            VertBatchVertex{0, 16, 0, 0, 1, 255, 255, 255, 255, 0, 0, 0}};
        layer->AddTriFan(corners, 4, nullptr, nullptr, nullptr, VERTBATCH_BLEND_ALPHA, 0);
    }
};

// A widget may draw into a target of its own while the layers' batch already holds packed
// geometry. The draw has to go through something other than that batch, or the layer's calls would
// be lost or added to.
TEST_F(DrawingGL, AWidgetRendersIntoItsOwnTargetWithoutTouchingTheLayerBatch)
{
    HalfFill fill;
    // The delegate refers to the local fill object, which has to outlive every use of it.
    const Delegate<void(VertBatchLayer*)> draw(&fill, &HalfFill::Draw);
    UIRenderTargetContainer empty;
    m_manager->DrawToRenderTarget(empty, draw);
    EXPECT_EQ(fill.calls, 0) << "a target without a size is not drawn into";
    EXPECT_FALSE(empty.HasTexture());

    // A layer packed before stays as it was.
    QueuedQuad(5, 0, 0, 10, 10);
    m_manager->Draw(5);
    // The number of draw calls packed into the lowest batch layer. It is compared after the
    // widget's draw, when it must be unchanged.
    const int layerCalls = static_cast<int>(m_manager->GetVertBatch()->GetLayer(0)->GetDrawCalls().size());

    UIRenderTargetContainer container;
    container.SetRenderTargetBounds(PlinthRectangleT<int32_t>(0, 0, 16, 16));
    m_manager->DrawToRenderTarget(container, draw);
    EXPECT_EQ(fill.calls, 1);
    // The render pass is closed again by the time the call returns, so the caller has no ending
    // call to make.
    EXPECT_FALSE(container.IsRendering());
    SmartPtr<Texture2DRenderTarget> texture = container.GetRenderTarget().Lock();
    ASSERT_TRUE(texture);
    EXPECT_EQ(static_cast<int>(m_manager->GetVertBatch()->GetLayer(0)->GetDrawCalls().size()), layerCalls);
    ASSERT_TRUE(texture->BeginRender(_Vector3<float>(1, 1, 1)));
    std::array<uint8_t, 4> left = {};
    std::array<uint8_t, 4> right = {};
    // Both samples are on row 8, and the square spans the full height, so the direction of the
    // rows does not matter here; only the columns, 2 and 12, tell the halves apart.
    glReadPixels(2, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left.data());
    glReadPixels(12, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right.data());
    texture->EndRender();
    EXPECT_EQ(left, (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(right, (std::array<uint8_t, 4>{0, 0, 0, 0}));
}
} // namespace
