/*
 * Builds small component trees under a test screen and compares the geometry, layout, colours,
 * clipping, rebuild counts and text of ComponentVisual with values worked out by hand. The fixture
 * sets the process-wide display to 480 by 320 before the manager starts and puts the old size back
 * afterwards. Components are added as loading would add them; after that a test either calls
 * layout directly or runs a frame, which refreshes the cached transforms, colours and hulls. Most
 * tests walk a table of cases and destroy each case's components before the next, so that no case
 * sees another's tree.
 */
#include "engine/ui/core/component_visual.h"

#include "engine/core/timing.h"
#include "engine/render/display_manager.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/property_types.h"
#include "engine/ui/core/user_interface_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace Plinth;
using Lattice::Anchoring::Type;
namespace Anchoring = Lattice::Anchoring;
namespace UIDock = Lattice::UIDock;

// A screen with a scale of its own, the safe zone as its clipping hull and the two maintain flags
// the stretch correction reads.
class FixtureScreen : public ComponentScreen
{
public:
    static UIComponentTypeInfo TypeInfo;

    // Starts as an unscaled screen with both maintain flags off, so tests that don't touch it get
    // absolute coordinates equal to screen-local ones.
    FixtureScreen()
    {
        m_maintainHeight.Init(this, AsciiString("maintainViewportHeight"), false);
        m_maintainWidth.Init(this, AsciiString("maintainViewportWidth"), false);
        Place(_Vector2<float>(1.0f, 1.0f), PlinthRectangleT<float>(0.0f, 0.0f, 480.0f, 320.0f));
    }
    // Replaces scale and clip in one go; the clip rectangle serves both as clipping hull and as
    // layout bounds. The change tags are advanced after the new values are stored, because
    // components below use them to notice that what they cached from this screen is out of date.
    void Place(const _Vector2<float>& scale, const PlinthRectangleT<float>& clip)
    {
        m_transform.SetPosRotScale(_Vector3<float>(0.0f, 0.0f, 0.0f), 0.0f, _Vector3<float>(scale.x, scale.y, 1.0f));
        Lattice::Clipping::SetConvexHullFromRectangle(clip, m_hull);
        m_bounds = clip;
        AdvanceTransformChangeTag();
        AdvanceClippingChangeTag();
    }
    // Advances no change tag, so a component that has already cached its transform is not told.
    // The stretch test calls it before it makes the component.
    void SetMaintain(bool height, bool width)
    {
        m_maintainHeight.SetValue(height);
        m_maintainWidth.SetValue(width);
    }
    // Local and absolute transform are the same object, so whatever lies above the screen has no
    // influence on the tests.
    const UIComponentTransform& GetLocalTransform() const override { return m_transform; }
    const UIComponentTransform& GetAbsoluteTransform() const override { return m_transform; }
    UIComponentTransform CalculateAbsoluteTransform() const override { return m_transform; }
    const Lattice::Clipping::UIConvexHull& GetScreenSpaceClippingBounds() const override { return m_hull; }
    PlinthRectangleT<float> GetClientSpaceLayoutBounds() const override { return m_bounds; }

private:
    UIProperty<bool> m_maintainHeight;
    UIProperty<bool> m_maintainWidth;
    UIComponentTransform m_transform;
    Lattice::Clipping::UIConvexHull m_hull;
    PlinthRectangleT<float> m_bounds;
};
UIComponentTypeInfo FixtureScreen::TypeInfo("VisualFixtureScreen", GenerateCustomTypeId(), 1, nullptr,
                                            &ComponentScreen::TypeInfo,
                                            new GameCore::Entities::EntityBuilder<FixtureScreen>("VisualFixtureScreen"));

// Counts colour changes as the widgets that cache tinted vertices would see them.
class ColourWatcher : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    // Replaces the base handler with a counter; the colour test reads it after each frame.
    void OnAbsoluteColourChanged() override { ++changes; }
    int changes = 0;
};
UIComponentTypeInfo ColourWatcher::TypeInfo("VisualColourWatcher", GenerateCustomTypeId(), 1, nullptr,
                                            &ComponentVisual::TypeInfo,
                                            new GameCore::Entities::EntityBuilder<ColourWatcher>("VisualColourWatcher"));

class ComponentVisualTest : public ::testing::Test
{
protected:
    // The viewport and native size are saved before the resolution is changed, or TearDown would
    // restore the test's own size. A failed ASSERT here keeps the test body from running, so tests
    // can use the screen without checking it.
    void SetUp() override
    {
        LatticeProjectConfiguration configuration;
        configuration.m_workspaceWidth = 480;
        configuration.m_workspaceHeight = 320;
        DisplayManager* display = DisplayManager::GetInstance();
        m_savedViewport = display->GetViewport();
        m_savedNative[0] = display->GetNativeWidth();
        m_savedNative[1] = display->GetNativeHeight();
        // The safe zone follows the display's viewport.
        display->SetNativeResolution(480, 320);
        manager.Init(configuration, AsciiString("~base"));
        ASSERT_NE(manager.GetRootComponent(), nullptr);
        screen = manager.CreateComponent<FixtureScreen>(manager.GetRootComponent(), AsciiString("S"));
        ASSERT_NE(screen, nullptr);
    }
    // Advances the clock before the manager. Tests that read absolute transforms, colours or hulls
    // run this after a change, while local bounds and layout can be checked without it.
    void Frame()
    {
        Timing::Update();
        manager.Update(0.016f);
    }
    // The rectangle gives edges in the parent's space and is turned into position and size: {10,
    // 20, 110, 120} becomes position (10, 20) and 100 by 100. That makes the position the top left
    // corner as long as the origin is left at zero.
    template <typename T = ComponentVisual>
    T* Make(const char* id, Component* parent, const PlinthRectangleT<float>& rect = {0.0f, 0.0f, 100.0f, 100.0f})
    {
        // Built as loading builds it: values first, then the end of loading backs them up.
        T* visual = GameCore::CreateEntity<T>();
        visual->SetId(AsciiString(id));
        parent->AddChild(visual, 0);
        visual->SetPosition(_Vector3<float>(rect.left, rect.top, 0.0f));
        visual->SetWidth(rect.right - rect.left);
        visual->SetHeight(rect.bottom - rect.top);
        // Has to come after the values: SetAnchoring and SetDock on a loaded component restore the
        // backups taken here, and would otherwise bring back some other geometry.
        visual->FinishLoading(false);
        return visual;
    }
    static void ExpectRect(const PlinthRectangleT<float>& r, float l, float t, float rt, float b)
    {
        EXPECT_NEAR(r.left, l, 1e-3f);
        EXPECT_NEAR(r.top, t, 1e-3f);
        EXPECT_NEAR(r.right, rt, 1e-3f);
        EXPECT_NEAR(r.bottom, b, 1e-3f);
    }

    void TearDown() override
    {
        // The display is the process's: the tests after this one see the size it had before.
        DisplayManager* display = DisplayManager::GetInstance();
        display->SetNativeResolution(m_savedNative[0], m_savedNative[1]);
        // SetWindowSize takes both y limits before the x limits.
        display->SetWindowSize(m_savedViewport.y0, m_savedViewport.y1, m_savedViewport.x0, m_savedViewport.x1);
    }

    UserInterfaceManager manager;
    // Belongs to the manager's tree, so the fixture doesn't destroy it.
    FixtureScreen* screen = nullptr;
    DisplayManager::Viewport m_savedViewport{};
    int m_savedNative[2] = {};
};

// Packs the channels with alpha in the top byte, so Argb(127, 128, 255, 255) is 0x7F80FFFF.
// Nothing is masked: a channel above 255 would spill into its neighbour.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// --- Properties and cached state -----------------------------------------------------------------

TEST_F(ComponentVisualTest, ANewComponentHasTheRegisteredPropertiesDefaultsAndStyleSplit)
{
    // Created through the manager instead of Make, which would write position, width and height;
    // the sizes below are therefore the component's defaults.
    ComponentVisual* v = manager.CreateComponent<ComponentVisual>(screen, AsciiString("v"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetType(), AsciiString("ComponentVisual"));
    EXPECT_EQ(v->GetWidth(), 100.0f);
    EXPECT_EQ(v->GetHeight(), 100.0f);
    EXPECT_EQ(v->GetColour().PlatformColour(), 0xFFFFFFFFu);
    EXPECT_EQ(v->GetAbsoluteColour().PlatformColour(), 0xFFFFFFFFu);
    EXPECT_EQ(v->GetDock(), UIDock::None);
    EXPECT_EQ(v->GetAnchoring(), Anchoring::None);

    using UIPropertyType::UIPropertyType;
    const struct
    {
        const char* name;
        int type;
        bool style;
        // A null value means that the text form is not compared for that property; type and style
        // membership are checked in every row.
        const char* value;
    } cases[] = {
        {"position", UIPropertyType::UIPT_vector3, false, nullptr},
        {"origin", UIPropertyType::UIPT_vector3, true, nullptr},
        {"originFromCenter", UIPropertyType::UIPT_bool, true, "False"},
        {"scale", UIPropertyType::UIPT_vector3, false, nullptr},
        {"colour", UIPropertyType::UIPT_colour, true, nullptr},
        {"width", UIPropertyType::UIPT_float, false, nullptr},
        {"height", UIPropertyType::UIPT_float, false, nullptr},
        {"holdsInput", UIPropertyType::UIPT_bool, true, "False"},
        {"blocksinputfromgame", UIPropertyType::UIPT_bool, true, "False"},
        {"allowStretchX", UIPropertyType::UIPT_bool, true, "True"},
        {"allowStretchY", UIPropertyType::UIPT_bool, true, "True"},
        {"rotation", UIPropertyType::UIPT_rotation, false, nullptr},
        {"clipsChildren", UIPropertyType::UIPT_bool, true, "True"},
        {"strictSorting", UIPropertyType::UIPT_bool, false, "True"},
        {"strictSortChildren", UIPropertyType::UIPT_bool, false, "True"},
        {"alphaBlendEnabled", UIPropertyType::UIPT_bool, true, "True"},
        {"dock", UIPropertyType::UIPT_string, false, "None"},
        {"displaceAtDock", UIPropertyType::UIPT_bool, false, "True"},
        {"layoutMarginsTop", UIPropertyType::UIPT_float, true, nullptr},
        {"layoutMarginsLeft", UIPropertyType::UIPT_float, true, nullptr},
        {"layoutMarginsRight", UIPropertyType::UIPT_float, true, nullptr},
        {"layoutMarginsBottom", UIPropertyType::UIPT_float, true, nullptr},
        {"multiTouchEnabled", UIPropertyType::UIPT_bool, false, "False"},
        {"retainsMultiTouchOwnership", UIPropertyType::UIPT_bool, false, "False"},
        {"inheritColour", UIPropertyType::UIPT_bool, false, "True"},
        {"anchor", UIPropertyType::UIPT_string, false, ""},
        {"anchorValues", UIPropertyType::UIPT_Vector4, false, nullptr},
        {"touchHotLoadingSupported", UIPropertyType::UIPT_bool, false, "True"},
        {"percentagePositionEnabledX", UIPropertyType::UIPT_bool, false, "False"},
        {"percentagePositionEnabledY", UIPropertyType::UIPT_bool, false, "False"},
        {"percentagePosition", UIPropertyType::UIPT_vector2, false, nullptr},
        {"percentageSizeEnabledX", UIPropertyType::UIPT_bool, false, "False"},
        {"percentageSizeEnabledY", UIPropertyType::UIPT_bool, false, "False"},
        {"percentageSize", UIPropertyType::UIPT_vector2, false, nullptr},
        {"percentageUseMargins", UIPropertyType::UIPT_bool, false, "False"},
    };
    for (const auto& c : cases)
    {
        const UIPropertyMapEntryGeneric* entry = v->GetPropertyMap().GetProperty(AsciiString(c.name));
        // ASSERT rather than EXPECT, because the entry is dereferenced right below.
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->GetType(), c.type) << c.name;
        EXPECT_EQ(v->IsPropertyIncludedInStyle(AsciiString(c.name)), c.style) << c.name;
        if (c.value != nullptr)
        {
            EXPECT_STREQ(entry->ToSerializedString()._GetPtr(), c.value) << c.name;
        }
    }
    // Names of the plain component stay out of styles.
    EXPECT_FALSE(v->IsPropertyIncludedInStyle(AsciiString("visible")));
}

TEST_F(ComponentVisualTest, RotationBeforeLoadingMarksTheLocalTransformButLeavesTheParentsLayout)
{
    ComponentVisual* parent = Make("parent", screen);
    ComponentVisual* child = GameCore::CreateEntity<ComponentVisual>();
    parent->AddChild(child, 0);
    // Makes the parent's layout valid first, so that the check after the rotation can tell whether
    // it was invalidated.
    parent->PerformLayout();
    ASSERT_TRUE(parent->GetLayoutValid());
    ASSERT_FALSE(child->GetFinishedLoading());
    // Reading the transform here gives it a chance to be cached as identity; the read after
    // SetRotation then shows that the cached one was replaced.
    EXPECT_EQ(child->GetLocalTransform().GetKind(), UIComponentTransform::KindIdentity);

    child->SetRotation(ComponentRotation(0.0f, 0.0f, 90.0f));
    EXPECT_TRUE(child->GetTransformChanged());
    // The transform's angle has the opposite sign to the rotation property: 90 becomes -90.
    EXPECT_NEAR(child->GetLocalTransform().GetRotationZ(), -90.0f, 1e-3f);
    EXPECT_TRUE(parent->GetLayoutValid());

    // Once loaded, the same change asks the parent to lay its children out again.
    child->FinishLoading(false);
    // Laid out again after loading ends, so that the invalid layout seen below can come only from
    // the rotation.
    parent->PerformLayout();
    child->SetRotation(ComponentRotation(0.0f, 0.0f, 45.0f));
    EXPECT_FALSE(parent->GetLayoutValid());
}

TEST_F(ComponentVisualTest, StrictSortingOfChildrenFollowsTheParentAfterTheirCachedFields)
{
    ComponentVisual* parent = Make("parent", screen);
    ComponentVisual* child = Make("child", parent);
    Component* plain = manager.CreateComponent<Component>(parent, AsciiString("plain"));
    ComponentVisual* grandchild = Make("grandchild", plain);
    parent->GetPropertyMap().SetProperty<bool>(AsciiString("strictSortChildren"), false);
    EXPECT_FALSE(parent->GetStrictSortChildren());
    // The child still answers from its cached field, although the parent has already changed; the
    // next frame brings it up to date.
    EXPECT_TRUE(child->GetStrictSortChildren());

    Frame();
    EXPECT_FALSE(child->GetStrictSortChildren());
    // A plain component in between answers as its own parent does.
    EXPECT_FALSE(grandchild->GetStrictSortChildren());
}

// --- Bounds, layout, anchors, percentages --------------------------------------------------------

TEST_F(ComponentVisualTest, LocalBoundsPlaceTheOriginPointAtThePosition)
{
    const struct
    {
        bool fromCenter;
        _Vector3<float> origin;
        _Vector3<float> scale;
        // Expected edges in the parent's space. With a centred origin the client rectangle runs
        // from -50 to 50; scaled by 2 in x and moved by 10 it spans -90 to 110, while y stays at
        // -30 to 70.
        float l, t, r, b;
    } cases[] = {
        {false, {0, 0, 0}, {1, 1, 1}, 10, 20, 110, 120},
        {true, {0, 0, 0}, {1, 1, 1}, -40, -30, 60, 70},
        {false, {50, 50, 0}, {1, 1, 1}, -40, -30, 60, 70},
        // Scale acts about the origin point, which stays where it is.
        {true, {0, 0, 0}, {2, 1, 1}, -90, -30, 110, 70},
    };
    for (const auto& c : cases)
    {
        ComponentVisual* v = Make("v", screen, {10, 20, 110, 120});
        v->SetOriginFromCenter(c.fromCenter);
        // Used where fromCenter is false; the centred rows leave it at zero and still get an
        // origin of (50, 50) from the size.
        v->SetOrigin(c.origin);
        v->SetScale(c.scale);
        SCOPED_TRACE(c.fromCenter);
        ExpectRect(v->GetLocalBounds(), c.l, c.t, c.r, c.b);
        Frame();
        // The screen's transform is the identity here, so screen and local bounds agree.
        ExpectRect(v->GetScreenBounds(), c.l, c.t, c.r, c.b);
        GameCore::DestroyEntity(v);
    }
}

TEST_F(ComponentVisualTest, SetLocalBoundsWithinATenthOfTheSizeMovesOnly)
{
    ComponentVisual* v = Make("v", screen, {0, 0, 100, 100});
    // The size asked for is 100.05 on both axes, 0.05 off the current one and inside the tolerance
    // of 0.1, so width and height are not written. The position moves by 20 and 30, well past it.
    v->SetLocalBounds(PlinthRectangleT<float>(20.0f, 30.0f, 120.05f, 130.05f));
    EXPECT_EQ(v->GetWidth(), 100.0f);
    EXPECT_EQ(v->GetHeight(), 100.0f);
    EXPECT_NEAR(v->GetPosition().x, 20.0f, 1e-4f);
    EXPECT_NEAR(v->GetPosition().y, 30.0f, 1e-4f);

    // Under a scale of 2 the size is measured in the component's own units.
    v->SetScale(_Vector3<float>(2.0f, 2.0f, 1.0f));
    // The inverse of the local transform halves the rectangle, so 100 by 50 outside becomes 50 by
    // 25 in the component's units. The corner then moves back from (20, 30) to zero.
    v->SetLocalBounds(PlinthRectangleT<float>(0.0f, 0.0f, 100.0f, 50.0f));
    EXPECT_NEAR(v->GetWidth(), 50.0f, 1e-4f);
    EXPECT_NEAR(v->GetHeight(), 25.0f, 1e-4f);
    ExpectRect(v->GetLocalBounds(), 0, 0, 100, 50);
}

TEST_F(ComponentVisualTest, AnchoredEdgesKeepTheirDistancesWhenTheParentGrows)
{
    const struct
    {
        Type flags;
        // Expected left edge and width once the parent has grown from 200 to 250. With both sides
        // anchored, the left stays at 10 and the right goes from 60 to -140 + 250 = 110, hence a
        // width of 100. No row anchors top or bottom, so the vertical edges are the same
        // throughout.
        float left, width;
    } cases[] = {
        {Anchoring::Combine(Anchoring::Left, Anchoring::Right, Anchoring::None, Anchoring::None), 10, 100},
        {Anchoring::Left, 10, 50},
        {Anchoring::Right, 60, 50},
        {Anchoring::None, 10, 50},
    };
    for (const auto& c : cases)
    {
        ComponentVisual* parent = Make("parent", screen, {0, 0, 200, 100});
        ComponentVisual* child = Make("child", parent, {10, 10, 60, 60});
        child->SetAnchoring(c.flags);
        // Leaves a valid layout behind, so that the EXPECT_FALSE below can be put down to the new
        // width and UpdateLayout really has work to do.
        parent->PerformLayout();
        parent->SetWidth(250.0f);
        EXPECT_FALSE(parent->GetLayoutValid());
        parent->UpdateLayout();
        SCOPED_TRACE(static_cast<int>(c.flags));
        const PlinthRectangleT<float> r = child->GetLocalBounds();
        EXPECT_NEAR(r.left, c.left, 1e-3f);
        EXPECT_NEAR(r.right - r.left, c.width, 1e-3f);
        EXPECT_NEAR(r.top, 10.0f, 1e-3f);
        EXPECT_NEAR(r.bottom, 60.0f, 1e-3f);
        GameCore::DestroyEntity(parent);
    }
}

TEST_F(ComponentVisualTest, AnchoredOnAllSidesTakesTheParentBoundsPlusItsValuesWhateverItsSize)
{
    ComponentVisual* parent = Make("parent", screen, {0, 0, 200, 100});
    ComponentVisual* child = Make("child", parent, {0, 0, 10, 10});
    child->SetAnchoring(Anchoring::All);
    child->SetAnchorValues(_Vector4<float>(5.0f, 6.0f, -7.0f, -8.0f));
    // A width that plays no part in the result: with all four edges anchored, the rectangle comes
    // from the parent and the stored values alone.
    child->SetWidth(3.0f);
    // The write recalculated the values from the new geometry; set them again as a file would.
    child->SetAnchorValues(_Vector4<float>(5.0f, 6.0f, -7.0f, -8.0f));
    parent->PerformLayout();
    // The parent spans (0, 0, 200, 100), so the edges are 0 + 5, 0 + 6, 200 - 7 and 100 - 8.
    ExpectRect(child->GetLocalBounds(), 5, 6, 193, 92);
    // Laying out moved and resized the child, and the layout still ends up valid because the flag
    // is set after the last step.
    EXPECT_TRUE(parent->GetLayoutValid());
}

TEST_F(ComponentVisualTest, PercentagesTakeTheParentsAreaWithOrWithoutItsMargins)
{
    const struct
    {
        bool margins;
        float width, height;
        // Position is the same in both rows because equal margins keep the centre of the area in
        // place: 10 + 180 * 0.5 is 100, as is 200 * 0.5. The rows differ in size, where 200 and
        // 400 shrink to 180 and 380.
        float x, y;
    } cases[] = {
        {false, 100, 100, 100, 200},
        {true, 90, 95, 100, 200},
    };
    for (const auto& c : cases)
    {
        ComponentVisual* parent = Make("parent", screen, {0, 0, 200, 400});
        parent->SetLayoutMargins(PlinthRectangleT<float>(10.0f, 10.0f, 10.0f, 10.0f));
        // An odd starting rectangle, so that each expected number has to come from the
        // percentages.
        ComponentVisual* child = Make("child", parent, {3, 4, 13, 14});
        PlinthRectangleT<float> margins = parent->GetLayoutMargins();
        ExpectRect(margins, 10, 10, 10, 10);
        UIPropertyMap& map = child->GetPropertyMap();
        map.SetProperty<_Vector2<float>>(AsciiString("percentageSize"), _Vector2<float>(50.0f, 25.0f));
        map.SetProperty<_Vector2<float>>(AsciiString("percentagePosition"), _Vector2<float>(50.0f, 50.0f));
        map.SetProperty<bool>(AsciiString("percentageUseMargins"), c.margins);
        map.SetProperty<bool>(AsciiString("percentageSizeEnabledX"), true);
        map.SetProperty<bool>(AsciiString("percentageSizeEnabledY"), true);
        map.SetProperty<bool>(AsciiString("percentagePositionEnabledX"), true);
        map.SetProperty<bool>(AsciiString("percentagePositionEnabledY"), true);
        // Writing the properties of a loaded child is enough to make the parent lay out again.
        EXPECT_FALSE(parent->GetLayoutValid());
        parent->UpdateLayout();
        SCOPED_TRACE(c.margins);
        EXPECT_NEAR(child->GetWidth(), c.width, 1e-3f);
        EXPECT_NEAR(child->GetHeight(), c.height, 1e-3f);
        // The percentage places the origin point: the centre of the area.
        EXPECT_NEAR(child->GetPosition().x, c.x, 1e-3f);
        EXPECT_NEAR(child->GetPosition().y, c.y, 1e-3f);
        GameCore::DestroyEntity(parent);
    }
}

TEST_F(ComponentVisualTest, LayoutStepsRunInOrderSoAnchorsWinOverPercentages)
{
    ComponentVisual* parent = Make("parent", screen, {0, 0, 200, 100});
    ComponentVisual* child = Make("child", parent, {10, 10, 60, 60});
    child->SetAnchoring(Anchoring::Left);
    UIPropertyMap& map = child->GetPropertyMap();
    // The 50 percent for x is a decoy: only the y position is enabled below, so x must not move to
    // 100.
    map.SetProperty<_Vector2<float>>(AsciiString("percentagePosition"), _Vector2<float>(50.0f, 0.0f));
    map.SetProperty<bool>(AsciiString("percentagePositionEnabledY"), true);
    parent->PerformLayout();
    // y from the percentage (0 % of the height), x kept by the left anchor.
    EXPECT_NEAR(child->GetPosition().x, 10.0f, 1e-3f);
    EXPECT_NEAR(child->GetPosition().y, 0.0f, 1e-3f);
    // The distances of the axis placed by percentage follow it; the others are what they were.
    const _Vector4<float>& values = child->GetAnchorValues();
    EXPECT_NEAR(values.x, 10.0f, 1e-3f);
    EXPECT_NEAR(values.y, 0.0f, 1e-3f);
    EXPECT_NEAR(values.z, -140.0f, 1e-3f);
    // The child is 50 high and now starts at 0, so its bottom is at 50 and the distance to the
    // parent's 100 is -50; before the layout it was 60 - 100 = -40. The right distance keeps its
    // old 60 - 200 = -140.
    EXPECT_NEAR(values.w, -50.0f, 1e-3f);
}

// Needs no component tree, so it runs without the fixture.
TEST(Anchoring, TextFormsReadAndWrite)
{
    const struct
    {
        const char* text;
        // "Left , Top" reads both names because the blank only skips ahead to the comma, while
        // "Top Left" has no comma and loses its second word. "Topp" must match a whole name and
        // gives nothing.
        int flags;
    } reads[] = {
        {"Top,Left", 5},  {"top, left", 5},   {"Left , Top", 5}, {"Top Left", 4},  {"Top;Left", 4},
        {"None", 0},      {"", 0},            {"Bottom, Right", 10}, {"Topp", 0},   {"Right,\tBottom", 10},
        {"Top, Left, Right, Bottom", 15},
    };
    for (const auto& c : reads)
        EXPECT_EQ(Anchoring::Deserialize(AsciiString(c.text)), c.flags) << c.text;

    // A name past the reader's buffer ends the reading, later names included.
    const std::string longName = std::string(1024, 'x') + ",Top";
    EXPECT_EQ(Anchoring::Deserialize(AsciiString(longName.c_str())), 0);
    // At 1023 characters the name is still looked up. It is unknown and adds nothing, but the
    // reading goes on to "Top", whose flag is 4.
    const std::string fits = std::string(1023, 'x') + ",Top";
    EXPECT_EQ(Anchoring::Deserialize(AsciiString(fits.c_str())), 4);

    const struct
    {
        int flags;
        const char* text;
    } writes[] = {{0, "None"}, {5, "Top, Left"}, {10, "Right, Bottom"}, {15, "Top, Left, Right, Bottom"}};
    for (const auto& c : writes)
        EXPECT_STREQ(Anchoring::Serialize(static_cast<Type>(c.flags))._GetPtr(), c.text) << c.flags;

    Type out = Anchoring::None;
    // 0x35 is 0x30 plus 5. The edge mask is 15, so the upper bits are dropped: out holds 5 and the
    // result is false because something was lost.
    EXPECT_FALSE(Anchoring::Validate(static_cast<Type>(0x35), out));
    EXPECT_EQ(out, 5);
    EXPECT_TRUE(Anchoring::Validate(Anchoring::All, out));
    EXPECT_EQ(Anchoring::All, 15);
}

TEST_F(ComponentVisualTest, AnchorAndDockTextsAndValuesFollowEachOther)
{
    ComponentVisual* v = Make("v", screen);
    // Setting the text changes the flags, and the text is then written back in Serialize's order,
    // so it reads differently from what was set.
    v->GetPropertyMap().SetProperty<AsciiString>(AsciiString("anchor"), AsciiString("Bottom, Right"));
    EXPECT_EQ(v->GetAnchoring(), 10);
    EXPECT_STREQ(v->GetPropertyMap().GetProperty(AsciiString("anchor"))->ToSerializedString()._GetPtr(),
                 "Right, Bottom");

    v->SetDock(UIDock::Fill);
    EXPECT_STREQ(v->GetPropertyMap().GetProperty(AsciiString("dock"))->ToSerializedString()._GetPtr(), "Fill");
    // Dock names are matched with their case, unlike anchor names, so "fill" is not Fill.
    v->GetPropertyMap().SetProperty<AsciiString>(AsciiString("dock"), AsciiString("fill"));
    EXPECT_EQ(v->GetDock(), UIDock::Invalid);
    // 15 lies outside the range of docks. The dock is already Invalid here, so the call maps the
    // value and returns without a change.
    v->SetDock(static_cast<UIDock::UIDock>(15));
    EXPECT_EQ(v->GetDock(), UIDock::Invalid);
    // Invalid is not final; a known name brings the component back to a normal dock.
    v->GetPropertyMap().SetProperty<AsciiString>(AsciiString("dock"), AsciiString("None"));
    EXPECT_EQ(v->GetDock(), UIDock::None);
}

// --- Transforms ----------------------------------------------------------------------------------

TEST_F(ComponentVisualTest, RotationTurnsAboutTheOriginAndDockingOrAnchoringIgnoresIt)
{
    ComponentVisual* v = Make("v", screen, {30, 40, 130, 140});
    v->SetRotation(ComponentRotation(0.0f, 0.0f, 90.0f));
    // As if loaded with that rotation: it is what undocking comes back to.
    v->StampInitialPropertyVals();
    // A positive angle turns the x axis towards smaller y. The point one unit right of the origin
    // therefore lands one unit above the position (30, 40), at (30, 39).
    const _Vector2<float> p = UIComponentTransform::Transform(v->GetLocalTransform(), _Vector2<float>(1.0f, 0.0f));
    EXPECT_NEAR(p.x, 30.0f, 1e-4f);
    EXPECT_NEAR(p.y, 39.0f, 1e-4f);

    v->SetDock(UIDock::Top);
    EXPECT_NEAR(v->GetLocalTransform().GetRotationZ(), 0.0f, 1e-4f);
    EXPECT_NEAR(v->GetRotation().z, 0.0f, 1e-4f);
    // Undocking brings the rotation back from its backup value.
    v->SetDock(UIDock::None);
    EXPECT_NEAR(v->GetRotation().z, 90.0f, 1e-4f);
    EXPECT_NEAR(v->GetLocalTransform().GetRotationZ(), -90.0f, 1e-3f);

    // Anchoring zeroes the rotation in the same way as docking; the angle had just been restored
    // to 90.
    v->SetAnchoring(Anchoring::Top);
    EXPECT_NEAR(v->GetLocalTransform().GetRotationZ(), 0.0f, 1e-4f);
}

TEST_F(ComponentVisualTest, AxesThatMayNotStretchTakeTheScreensUniformFactor)
{
    const struct
    {
        _Vector2<float> screenScale;
        bool maintainHeight, maintainWidth, stretchX, stretchY;
        // Expected scale on each axis. Under a screen scale of (2, 1) the uniform factor is 2 when
        // the width is maintained and 1 otherwise. An axis that may not stretch takes that factor,
        // and the other keeps its own: with the width maintained and y barred from stretching, the
        // result is (2, 2).
        float sx, sy;
    } cases[] = {
        {{2, 1}, false, false, true, true, 2, 1},
        {{2, 1}, false, false, false, true, 1, 1},
        {{2, 1}, false, false, true, false, 2, 1},
        {{2, 1}, false, false, false, false, 1, 1},
        {{2, 1}, false, true, true, false, 2, 2},
        {{2, 1}, false, true, false, true, 2, 1},
        {{2, 1}, true, false, false, true, 1, 1},
        {{2, 1}, true, false, true, false, 2, 1},
        // A zero scale gives no stretch: the corrected scale is zero, never NaN.
        {{0, 1}, false, false, false, true, 0, 0},
        {{2, 0}, true, false, false, true, 0, 0},
        {{0, 1}, false, true, true, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        // The screen is set up before the component exists, so no transform cached under an
        // earlier case can be left over.
        screen->Place(c.screenScale, PlinthRectangleT<float>(0.0f, 0.0f, 480.0f, 320.0f));
        screen->SetMaintain(c.maintainHeight, c.maintainWidth);
        ComponentVisual* v = Make("v", screen);
        v->SetAllowStretchX(c.stretchX);
        v->SetAllowStretchY(c.stretchY);
        // Builds the absolute transform directly, without a frame.
        v->UpdateLocalToWorld();
        const _Vector3<float> s = v->GetAbsoluteTransform().GetScale();
        SCOPED_TRACE(testing::Message() << c.screenScale.x << "x" << c.screenScale.y << " h" << c.maintainHeight
                                        << " w" << c.maintainWidth << " sx" << c.stretchX << " sy" << c.stretchY);
        EXPECT_NEAR(s.x, c.sx, 1e-4f);
        EXPECT_NEAR(s.y, c.sy, 1e-4f);
        // The world scale is read separately from the transform compared above, so it gets a check
        // of its own.
        EXPECT_FALSE(std::isnan(v->GetWorldScale().x) || std::isnan(v->GetWorldScale().y));
        GameCore::DestroyEntity(v);
    }
}

TEST_F(ComponentVisualTest, WithoutAScreenAboveOrWithoutAParentNothingIsMaintained)
{
    // A tree on its own: visual under visual, no screen anywhere.
    ComponentVisual* top = GameCore::CreateEntity<ComponentVisual>();
    ComponentVisual* child = GameCore::CreateEntity<ComponentVisual>();
    top->AddChild(child, 0);
    top->SetScale(_Vector3<float>(2.0f, 1.0f, 1.0f));
    child->SetAllowStretchX(false);
    child->SetPosition(_Vector3<float>(5.0f, 0.0f, 0.0f));
    top->FinishLoading(true);
    // No manager updates this tree, so the test does it by hand, parent first, because the child's
    // absolute transform builds on the parent's.
    top->PostUpdate();
    child->PostUpdate();
    const _Vector3<float> s = child->GetAbsoluteTransform().GetScale();
    // The parent's scale is (2, 1). With x barred from stretching and no screen to maintain a
    // side, the uniform factor is 1, so x drops from 2 to 1.
    EXPECT_NEAR(s.x, 1.0f, 1e-4f);
    EXPECT_NEAR(s.y, 1.0f, 1e-4f);
    // Nothing clips a component without a parent, and it still gets a colour.
    EXPECT_TRUE(top->GetConvexHull().IsEmpty());
    EXPECT_EQ(top->GetAbsoluteColour().PlatformColour(), 0xFFFFFFFFu);
    // The correction affects the child's scale, not its place: position 5 is still multiplied by
    // the parent's 2.
    EXPECT_NEAR(child->GetAbsolutePosition().x, 10.0f, 1e-4f);
    // The tree was never attached to the manager, so the test has to destroy it.
    GameCore::DestroyEntity(top);
}

TEST_F(ComponentVisualTest, AbsolutePositionIsTheTopLeftCornerAndTheSettersPlaceIt)
{
    screen->Place(_Vector2<float>(2.0f, 2.0f), PlinthRectangleT<float>(0.0f, 0.0f, 480.0f, 320.0f));
    ComponentVisual* parent = Make("parent", screen, {10, 10, 110, 110});
    ComponentVisual* child = Make("child", parent, {0, 0, 40, 20});
    child->SetOriginFromCenter(true);
    Frame();
    // Child origin at parent-local (0, 0); its corner 20 left and 10 up of it, all scaled by 2.
    EXPECT_NEAR(child->GetAbsolutePosition().x, (10.0f - 20.0f) * 2.0f, 1e-3f);
    EXPECT_NEAR(child->GetAbsolutePosition().y, (10.0f - 10.0f) * 2.0f, 1e-3f);

    // Undone by hand: (100, 60) is (50, 30) before the screen's scale and (40, 20) inside the
    // parent. With the centre 20 right and 10 down from the corner, the position becomes (60, 30).
    child->SetAbsolutePosition(_Vector3<float>(100.0f, 60.0f, 0.0f));
    Frame();
    EXPECT_NEAR(child->GetAbsolutePosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(child->GetAbsolutePosition().y, 60.0f, 1e-3f);

    // Works in the parent's space. The corner goes to zero, so the centred origin, and with it the
    // position, ends up at (20, 10).
    child->SetLocalTopLeft(_Vector3<float>(0.0f, 0.0f, 0.0f));
    ExpectRect(child->GetLocalBounds(), 0, 0, 40, 20);
}

TEST_F(ComponentVisualTest, ScaledWidthAndHeightMeasureUnderTheAbsoluteTransform)
{
    screen->Place(_Vector2<float>(2.0f, 3.0f), PlinthRectangleT<float>(0.0f, 0.0f, 480.0f, 320.0f));
    ComponentVisual* v = Make("v", screen, {0, 0, 10, 20});
    v->SetRotation(ComponentRotation(0.0f, 0.0f, 30.0f));
    v->SetScale(_Vector3<float>(1.5f, 1.0f, 1.0f));
    Frame();
    // Rotated, the width's end has x and y parts scaled differently by the screen.
    const float c = std::cos(30.0f * 3.14159265f / 180.0f) * 15.0f;
    const float s = std::sin(30.0f * 3.14159265f / 180.0f) * 15.0f;
    // The 10 units of width become 15 under the component's own scale, then split into about 12.99
    // along x and 7.5 along y. The screen stretches these by 2 and 3, giving a length of about
    // 34.4.
    EXPECT_NEAR(UVUtils::GetScaledWidth(*v), std::sqrt(4 * c * c + 9 * s * s), 1e-2f);
    const float ch = std::cos(30.0f * 3.14159265f / 180.0f) * 20.0f;
    const float sh = std::sin(30.0f * 3.14159265f / 180.0f) * 20.0f;
    // For the height of 20 the parts swap axes: 10 along x times 2 and about 17.32 along y times
    // 3, a length of about 55.7.
    EXPECT_NEAR(UVUtils::GetScaledHeight(*v), std::sqrt(4 * sh * sh + 9 * ch * ch), 1e-2f);
}

// --- Colour --------------------------------------------------------------------------------------

TEST_F(ComponentVisualTest, TheAbsoluteColourTintsWithTheParentsOrTakesOnlyItsAlpha)
{
    const struct
    {
        bool inherit;
        // Channels are multiplied and divided by 255 with the fraction dropped: an alpha of 200
        // under 127 gives 99.6, so 99. A component that doesn't inherit keeps its own red, green
        // and blue even under a black parent, but its alpha is still reduced.
        uint32_t own, parent, expected;
    } cases[] = {
        {true, Argb(255, 128, 128, 128), Argb(255, 255, 255, 255), Argb(255, 128, 128, 128)},
        {true, Argb(255, 128, 128, 128), Argb(127, 255, 255, 255), Argb(127, 128, 128, 128)},
        {true, Argb(200, 255, 100, 0), Argb(127, 128, 255, 255), Argb(99, 128, 100, 0)},
        {false, Argb(200, 10, 20, 30), Argb(127, 0, 0, 0), Argb(99, 10, 20, 30)},
    };
    for (const auto& c : cases)
    {
        ComponentVisual* parent = Make("parent", screen);
        ColourWatcher* child = Make<ColourWatcher>("child", parent);
        parent->SetColour(Colour(c.parent));
        child->SetColour(Colour(c.own));
        child->SetInheritColour(c.inherit);
        Frame();
        EXPECT_EQ(child->GetAbsoluteColour().PlatformColour(), c.expected) << std::hex << c.own;
        // Three setters and one frame make a single notification, because the absolute colour is
        // compared as a whole. White is the starting value and would count as no change; no row
        // expects it, so each must report 1.
        EXPECT_EQ(child->changes, c.expected == 0xFFFFFFFFu ? 0 : 1);
        Frame();
        // A second frame with nothing changed must not notify again.
        EXPECT_EQ(child->changes, c.expected == 0xFFFFFFFFu ? 0 : 1);
        GameCore::DestroyEntity(parent);
    }
}

// --- Clipping and on-screen state ----------------------------------------------------------------

TEST_F(ComponentVisualTest, OnScreenStateAndClippedHullFollowTheSafeZoneAndTheParent)
{
    const struct
    {
        PlinthRectangleT<float> rect;
        // The last row lies inside the zone but is only half a unit wide, and it counts as off
        // screen all the same. The second row sticks out at the right and bottom and is cut to 480
        // and 320.
        bool onScreen;
        float l, t, r, b; // the clipped hull's bounds; all 0 for an empty hull
    } cases[] = {
        {{10, 10, 110, 60}, true, 10, 10, 110, 60},
        {{400, 300, 500, 400}, true, 400, 300, 480, 320},
        {{500, 10, 600, 60}, false, 0, 0, 0, 0},
        {{-200, -200, -100, -100}, false, 0, 0, 0, 0},
        {{10, 10, 10.5f, 60}, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        ComponentVisual* v = Make("v", screen, c.rect);
        // The cached bounds are taken from the hull of the frame before.
        Frame();
        Frame();
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top);
        EXPECT_EQ(v->GetIsOnScreen(), c.onScreen);
        EXPECT_EQ(v->GetConvexHull().IsEmpty(), !c.onScreen);
        if (c.onScreen)
            ExpectRect(v->GetConvexHull().GetBounds(), c.l, c.t, c.r, c.b);
        // In these cases the cached bounds are valid exactly when the component is on screen.
        EXPECT_EQ(v->GetCachedBoundsValid(), c.onScreen);
        GameCore::DestroyEntity(v);
    }
}

TEST_F(ComponentVisualTest, ChildrenAreClippedByTheNearestAncestorThatClips)
{
    ComponentVisual* outer = Make("outer", screen, {0, 0, 100, 100});
    ComponentVisual* middle = Make("middle", outer, {50, 50, 250, 250});
    // Larger than its parent on purpose: in absolute space it covers (-50, -50, 150, 150), so the
    // hull shows who does the clipping.
    ComponentVisual* inner = Make("inner", middle, {-100, -100, 100, 100});
    Frame();
    // Middle in absolute space is (50, 50, 250, 250), cut by outer to (50, 50, 100, 100).
    ExpectRect(middle->GetConvexHull().GetBounds(), 50, 50, 100, 100);
    // Inner is cut by middle's hull, which outer has already cut, and not by middle's full
    // rectangle.
    ExpectRect(inner->GetConvexHull().GetBounds(), 50, 50, 100, 100);

    // Without clipping, middle's children see outer's bounds.
    middle->SetClipsChildren(false);
    Frame();
    EXPECT_TRUE(middle->GetConvexHull().IsEmpty());
    // With middle out of the way, inner's (-50, -50, 150, 150) is cut by outer alone.
    ExpectRect(inner->GetConvexHull().GetBounds(), 0, 0, 100, 100);
    // Its cached bounds are its screen bounds cut by what clips it.
    ASSERT_TRUE(middle->GetCachedBoundsValid());
    const float* cached = middle->GetCachedBounds();
    // Middle runs from 50 to 250 in absolute space and outer ends at 100, so the cached bounds
    // stop there even though middle has no hull of its own.
    EXPECT_NEAR(cached[0], 50.0f, 1e-3f);
    EXPECT_NEAR(cached[2], 100.0f, 1e-3f);
}

// --- Change tags drive the refresh ---------------------------------------------------------------

TEST_F(ComponentVisualTest, MovingTheTopOfAChainRecomputesEachOnceAndAQuietFrameNone)
{
    constexpr int c_depth = 20;
    std::vector<ComponentVisual*> chain;
    Component* parent = screen;
    for (int i = 0; i < c_depth; ++i)
    {
        // The temporary string lives until the call returns, which is long enough because Make
        // builds the id from it.
        chain.push_back(Make(("v" + std::to_string(i)).c_str(), parent, {1, 1, 101, 101}));
        parent = chain.back();
    }
    // Two frames let the new chain settle; the counts taken afterwards are the baseline for
    // everything below.
    Frame();
    Frame();
    std::vector<uint32_t> counts;
    for (const ComponentVisual* v : chain)
        counts.push_back(v->GetLocalToWorldCount());

    // The quiet frame comes before the move, so a component that rebuilds every frame is caught
    // here and not mistaken for one that reacts to the move.
    Frame();
    for (int i = 0; i < c_depth; ++i)
        EXPECT_EQ(chain[i]->GetLocalToWorldCount(), counts[i]) << i;

    chain[0]->SetPosition(_Vector3<float>(5.0f, 1.0f, 0.0f));
    Frame();
    for (int i = 0; i < c_depth; ++i)
    {
        // Exactly one more: a second rebuild in the same frame would mean that a component was
        // brought up to date before its parent was final.
        EXPECT_EQ(chain[i]->GetLocalToWorldCount(), counts[i] + 1) << i;
        // Each link sits 1 to the right of its parent, so with the top at 5 the fourth one is at
        // 8.
        EXPECT_NEAR(chain[i]->GetAbsolutePosition().x, 5.0f + static_cast<float>(i), 1e-3f) << i;
    }
    Frame();
    for (int i = 0; i < c_depth; ++i)
        EXPECT_EQ(chain[i]->GetLocalToWorldCount(), counts[i] + 1) << i;
}

// --- Clone and text dump -------------------------------------------------------------------------

TEST_F(ComponentVisualTest, ACloneCarriesTheCachedTransformAndColour)
{
    screen->Place(_Vector2<float>(2.0f, 2.0f), PlinthRectangleT<float>(0.0f, 0.0f, 480.0f, 320.0f));
    ComponentVisual* v = Make("v", screen, {10, 10, 20, 20});
    v->SetColour(Colour(Argb(128, 255, 255, 255)));
    Frame();
    // Clone returns the base type, so the result has to be cast before the visual's members can be
    // read.
    ComponentVisual* clone = Component::TryCast<ComponentVisual>(v->Clone());
    ASSERT_NE(clone, nullptr);
    // No frame runs after the cloning, so the colour and the scale of 2 must have been copied from
    // the cached state.
    EXPECT_EQ(clone->GetAbsoluteColour().PlatformColour(), Argb(128, 255, 255, 255));
    EXPECT_NEAR(clone->GetAbsoluteTransform().GetScale().x, 2.0f, 1e-4f);
    // The clone was not added to any parent, so it is destroyed here.
    GameCore::DestroyEntity(clone);
}

TEST_F(ComponentVisualTest, TheTextDumpListsPositionPropertiesAndChildrenUnderItsOwnId)
{
    ComponentVisual* v = Make("panel", screen, {10, 20, 30, 40});
    Make("a", v);
    Make("b", v);
    Frame();
    const std::string text = v->ToString()._GetPtr();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test of the prefix.
    EXPECT_EQ(text.rfind("ComponentVisual\n{\n  id: \"panel\",\n  AbsolutePosition: ", 0), 0u) << text;
    // The width is 20 because the rectangle runs from 10 to 30.
    EXPECT_NE(text.find("    \"width\"<float> = 20,\n"), std::string::npos) << text;
    // Children are labelled with the parent's id and their index, not with their own ids "a" and
    // "b".
    EXPECT_NE(text.find("    panel[0] = ComponentVisual\n"), std::string::npos) << text;
    EXPECT_NE(text.find(", // panel[1]\n"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '}');
}
TEST_F(ComponentVisualTest, TheOriginMarkerCrossesAtTheAbsoluteOrigin)
{
    screen->Place(_Vector2<float>(2.0f, 2.0f), PlinthRectangleT<float>(0.0f, 0.0f, 480.0f, 320.0f));
    ComponentVisual* v = Make("v", screen, {10, 20, 30, 40});
    v->SetOriginFromCenter(true);
    Frame();
    // Starts with one vertex already in the list: DrawOrigin has to append its four and leave
    // existing ones in place, hence the size of 5 and the offset of 1 below.
    std::vector<VertBatchVertex> lines(1);
    v->DrawOrigin(Colour(Argb(255, 255, 0, 0)), lines);
    ASSERT_EQ(lines.size(), 5u);
    // The origin is the position (10, 20) times the screen's 2, so (20, 40). The arms reach 5
    // units each way and are not scaled with the screen.
    const float expected[4][2] = {{15, 40}, {25, 40}, {20, 35}, {20, 45}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(lines[i + 1].x, expected[i][0], 1e-4f) << i;
        EXPECT_NEAR(lines[i + 1].y, expected[i][1], 1e-4f) << i;
        // Vertex colours are floats from 0 to 255, not from 0 to 1.
        EXPECT_EQ(lines[i + 1].r, 255.0f);
        EXPECT_EQ(lines[i + 1].g, 0.0f);
        EXPECT_EQ(lines[i + 1].a, 255.0f);
    }
}
} // namespace
