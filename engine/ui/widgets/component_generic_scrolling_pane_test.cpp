// The scrolling pane: how it finds or makes its scrollable space, converts scroll positions, counts
// the space's moves, reports the visible part of the space and tells whether a nested pane scrolls.
#include "engine/ui/widgets/component_generic_scrolling_pane.h"

#include "engine/core/timing.h"
#include "engine/render/display_manager.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;
using WidgetTest::WidgetFixture;

// A pane whose scrolling state the test sets, standing in for the views derived from it.
class ScriptedPane : public ComponentGenericScrollingPane
{
public:
    static UIComponentTypeInfo TypeInfo;
    bool IsScrolling() const override { return scrolling; }
    bool scrolling = false;
};
UIComponentTypeInfo ScriptedPane::TypeInfo("ScrollingPaneTestScripted", GenerateCustomTypeId(), 1, nullptr,
                                           &ComponentGenericScrollingPane::TypeInfo,
                                           new GameCore::Entities::EntityBuilder<ScriptedPane>(
                                               "ScrollingPaneTestScripted"));

class ScrollingPane : public WidgetFixture
{
protected:
    void SetUp() override
    {
        // The interface takes its viewport from the display at each update.
        savedViewport = DisplayManager::GetInstance()->GetViewport();
        DisplayManager::GetInstance()->SetWindowSize(0, 500, 0, 1000);
        WidgetFixture::SetUp();
        screen = LoadScreen("ComponentScreen", "panes");
        ASSERT_NE(screen, nullptr);
        screen->SetEnabled(true);
    }

    void TearDown() override
    {
        WidgetFixture::TearDown();
        DisplayManager::GetInstance()->SetWindowSize(savedViewport.y0, savedViewport.y1, savedViewport.x0,
                                                     savedViewport.x1);
    }

    ComponentGenericScrollingPane* MakePane(Component* parent, const char* id, float width, float height)
    {
        Component* made = manager.CreateComponent(parent, AsciiString("ComponentGenericScrollingPane"), AsciiString(id));
        auto* pane = Component::TryCast<ComponentGenericScrollingPane>(made);
        EXPECT_NE(pane, nullptr);
        if (pane != nullptr)
            pane->SetSize(_Vector2<float>(width, height));
        return pane;
    }

    ScriptedPane* MakeScripted(Component* parent, const char* id)
    {
        ScriptedPane::TypeInfo.GetBuilder()->Register();
        Component* made = manager.CreateComponent(parent, AsciiString("ScrollingPaneTestScripted"), AsciiString(id));
        auto* pane = Component::TryCast<ScriptedPane>(made);
        EXPECT_NE(pane, nullptr) << id;
        return pane;
    }

    static int CountChildren(const Component& component)
    {
        int count = 0;
        for (Component* c = component.GetFirstChild(); c != nullptr; c = c->GetNextSibling())
            ++count;
        return count;
    }

    void Frame()
    {
        Timing::Update();
        manager.Update(1.0f / 60.0f);
    }

    ComponentScreenWidget* screen = nullptr;
    DisplayManager::Viewport savedViewport{};
};

// A file-loaded pane whose "scrollableSpace" child is a plain visual ends with a scrollable space of
// the same id, children and sibling position, locked against renaming and deletion.
TEST_F(ScrollingPane, ALoadedSpaceOfAnotherTypeIsConvertedInPlace)
{
    // Made the way a screen file makes it: the children come before the pane finishes loading.
    Component* made = manager.CreateComponent(AsciiString("ComponentGenericScrollingPane"));
    auto* pane = Component::TryCast<ComponentGenericScrollingPane>(made);
    ASSERT_NE(pane, nullptr);
    pane->SetId(AsciiString("loaded"));
    Component* before = manager.CreateComponent(AsciiString("ComponentVisual"));
    before->SetId(AsciiString("before"));
    Component* space = manager.CreateComponent(AsciiString("ComponentVisual"));
    space->SetId(AsciiString("scrollableSpace"));
    Component* content = manager.CreateComponent(AsciiString("ComponentVisual"));
    content->SetId(AsciiString("content"));
    Component* after = manager.CreateComponent(AsciiString("ComponentVisual"));
    after->SetId(AsciiString("after"));
    space->AddChild(content, GameCore::HierarchyChangeReason::Detach);
    pane->AddChild(before, GameCore::HierarchyChangeReason::Detach);
    pane->AddChild(space, GameCore::HierarchyChangeReason::Detach);
    pane->AddChild(after, GameCore::HierarchyChangeReason::Detach);
    screen->AddChild(pane, GameCore::HierarchyChangeReason::Detach);
    pane->FinishLoading(true);

    ComponentScrollableSpace* converted = pane->GetScrollableSpace();
    ASSERT_NE(converted, nullptr);
    EXPECT_NE(static_cast<Component*>(converted), space);
    EXPECT_TRUE(converted->GetIsType(ComponentScrollableSpace::TypeInfo));
    EXPECT_TRUE(converted->GetId().EqualsI(AsciiString("scrollableSpace")));
    EXPECT_EQ(pane->GetFirstChild(), before);
    EXPECT_EQ(before->GetNextSibling(), converted);
    EXPECT_EQ(converted->GetNextSibling(), after);
    EXPECT_EQ(converted->GetFirstChild(), content);
    EXPECT_FALSE(converted->GetCanDelete());
    EXPECT_FALSE(converted->GetCanRename());
    EXPECT_EQ(CountChildren(*pane), 3);
}

// A pane made at run time has its space as soon as it is created; asking again changes nothing.
TEST_F(ScrollingPane, APaneMadeByNameGainsOneSpaceAtCreation)
{
    ComponentGenericScrollingPane* pane = MakePane(screen, "made", 200.0f, 100.0f);
    ASSERT_NE(pane, nullptr);
    ComponentScrollableSpace* space = pane->GetScrollableSpace();
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(pane->GetFirstChild(), space);
    EXPECT_EQ(CountChildren(*pane), 1);
    pane->InitChildPointers();
    EXPECT_EQ(pane->GetScrollableSpace(), space);
    EXPECT_EQ(CountChildren(*pane), 1);
}

// Scroll positions are the space's position measured from the pane's top-left corner; the space's
// depth is dropped.
TEST_F(ScrollingPane, ScrollPositionsAreMeasuredFromThePanesTopLeftCorner)
{
    struct Case
    {
        const char* name;
        _Vector3<float> origin;
        bool fromCenter;
        _Vector2<float> scroll;
        _Vector3<float> space;
    };
    const Case cases[] = {
        {"no origin", {0.0f, 0.0f, 0.0f}, false, {-50.0f, 0.0f}, {-50.0f, 0.0f, 0.0f}},
        {"from the centre", {0.0f, 0.0f, 0.0f}, true, {-50.0f, 0.0f}, {-150.0f, -50.0f, 0.0f}},
        {"an origin and the centre", {10.0f, -20.0f, 3.0f}, true, {5.0f, 5.0f}, {-105.0f, -25.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        ComponentGenericScrollingPane* pane = MakePane(screen, c.name, 200.0f, 100.0f);
        ASSERT_NE(pane, nullptr);
        pane->SetOrigin(c.origin);
        pane->SetOriginFromCenter(c.fromCenter);
        pane->GetScrollableSpace()->SetPosition(_Vector3<float>(1.0f, 2.0f, 7.0f));
        pane->SetScrollPosition(c.scroll);
        const _Vector3<float>& space = pane->GetScrollableSpace()->GetPosition();
        EXPECT_FLOAT_EQ(space.x, c.space.x) << c.name;
        EXPECT_FLOAT_EQ(space.y, c.space.y) << c.name;
        EXPECT_FLOAT_EQ(space.z, 0.0f) << c.name;
        const _Vector2<float> back = pane->GetScrollPosition();
        EXPECT_FLOAT_EQ(back.x, c.scroll.x) << c.name;
        EXPECT_FLOAT_EQ(back.y, c.scroll.y) << c.name;
    }
}

// Only moves of the space after the pane has finished loading count, one per change of its position.
TEST_F(ScrollingPane, TheMoveCountCountsChangesOfTheSpacesPositionOnceLoaded)
{
    Component* made = manager.CreateComponent(AsciiString("ComponentGenericScrollingPane"));
    auto* pane = Component::TryCast<ComponentGenericScrollingPane>(made);
    ASSERT_NE(pane, nullptr);
    pane->SetId(AsciiString("counted"));
    pane->PostCreate();
    ASSERT_NE(pane->GetScrollableSpace(), nullptr);
    screen->AddChild(pane, GameCore::HierarchyChangeReason::Detach);
    pane->GetScrollableSpace()->SetPosition(_Vector3<float>(-10.0f, 0.0f, 0.0f));
    EXPECT_EQ(pane->GetSpaceMoveCount(), 0);
    pane->FinishLoading(true);

    ComponentScrollableSpace* space = pane->GetScrollableSpace();
    space->SetPosition(_Vector3<float>(-20.0f, 0.0f, 0.0f));
    EXPECT_EQ(pane->GetSpaceMoveCount(), 1);
    pane->SetScrollPosition(_Vector2<float>(-30.0f, 4.0f));
    EXPECT_EQ(pane->GetSpaceMoveCount(), 2);
    space->SetWidth(500.0f);
    space->SetColour(Colour(0x80102030u));
    EXPECT_EQ(pane->GetSpaceMoveCount(), 2);
}

// The visible part of the space is the pane's clip seen from the space; with the pane outside its
// parent's clip, the range is empty on that axis (maximum = minimum) and never inverted.
TEST_F(ScrollingPane, TheVisibleRangeFollowsTheClipAndIsEmptyWhenNothingShows)
{
    ComponentGenericScrollingPane* pane = MakePane(screen, "visible", 200.0f, 100.0f);
    ASSERT_NE(pane, nullptr);
    pane->SetPosition(_Vector3<float>(50.0f, 40.0f, 0.0f));
    pane->SetClipsChildren(true);
    pane->SetScrollPosition(_Vector2<float>(-50.0f, 0.0f));
    Frame();
    _Vector2<float> low = pane->GetMinVisibleScrollSpacePosition();
    _Vector2<float> high = pane->GetMaxVisibleScrollSpacePosition();
    EXPECT_NEAR(low.x, 50.0f, 0.01f);
    EXPECT_NEAR(low.y, 0.0f, 0.01f);
    EXPECT_NEAR(high.x, 250.0f, 0.01f);
    EXPECT_NEAR(high.y, 100.0f, 0.01f);

    // Half of the pane inside a clipping parent: the right half of the range is cut away.
    Component* holder = manager.CreateComponent(screen, AsciiString("ComponentVisual"), AsciiString("holder"));
    auto* clip = Component::TryCast<ComponentVisual>(holder);
    ASSERT_NE(clip, nullptr);
    clip->SetSize(_Vector2<float>(100.0f, 300.0f));
    clip->SetClipsChildren(true);
    ComponentGenericScrollingPane* inner = MakePane(clip, "inner", 200.0f, 100.0f);
    inner->SetClipsChildren(true);
    Frame();
    low = inner->GetMinVisibleScrollSpacePosition();
    high = inner->GetMaxVisibleScrollSpacePosition();
    EXPECT_NEAR(low.x, 0.0f, 0.01f);
    EXPECT_NEAR(high.x, 100.0f, 0.01f);
    EXPECT_NEAR(high.y, 100.0f, 0.01f);

    // Moved wholly out of its parent's clip: nothing shows, and the maximum stays at the minimum.
    inner->SetPosition(_Vector3<float>(150.0f, 0.0f, 0.0f));
    Frame();
    low = inner->GetMinVisibleScrollSpacePosition();
    high = inner->GetMaxVisibleScrollSpacePosition();
    EXPECT_GE(high.x, low.x);
    EXPECT_GE(high.y, low.y);
    EXPECT_FLOAT_EQ(high.x - low.x, 0.0f);
}

// An outer pane is told that a pane inside it scrolls only while that inner pane holds the focus
// and scrolls; never while it scrolls itself or holds the focus itself.
TEST_F(ScrollingPane, AnOuterPaneSeesAFocusedInnerPaneScrolling)
{
    ScriptedPane* outer = MakeScripted(screen, "outer");
    ScriptedPane* middle = MakeScripted(outer->GetScrollableSpace(), "middle");
    ScriptedPane* inner = MakeScripted(middle->GetScrollableSpace(), "inner");
    ScriptedPane* beside = MakeScripted(screen, "beside");

    struct Case
    {
        const char* name;
        ScriptedPane* focused;
        bool innerScrolling;
        bool outerScrolling;
        bool outerSees;
    };
    const Case cases[] = {
        {"a nested pane scrolling", inner, true, false, true},
        {"a nested pane holding still", inner, false, false, false},
        {"the outer pane focused", outer, true, false, false},
        {"the outer pane itself scrolling", inner, true, true, false},
        {"a pane beside it", beside, true, false, false},
    };
    for (const Case& c : cases)
    {
        inner->scrolling = c.innerScrolling;
        beside->scrolling = c.innerScrolling;
        outer->scrolling = c.outerScrolling;
        c.focused->RequestFocus();
        ASSERT_EQ(manager.GetFocusedComponent(), c.focused) << c.name;
        EXPECT_EQ(outer->IsChildScrolling(), c.outerSees) << c.name;
    }
    // The focused pane is not its own child.
    inner->scrolling = true;
    inner->RequestFocus();
    EXPECT_FALSE(inner->IsChildScrolling());
    EXPECT_TRUE(middle->IsChildScrolling());
}

// The two events reach their listeners with the pane, and a listener's handled flag comes back.
TEST_F(ScrollingPane, TheScrollEventsReportTheirListenersVerdict)
{
    ComponentGenericScrollingPane* pane = MakePane(screen, "events", 100.0f, 100.0f);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->FireScrollStartedEvent());
    EXPECT_NE(pane->GetEvent(AsciiString("onscrollstartedevent")), nullptr);
    EXPECT_NE(pane->GetEvent(AsciiString("OnScrollStoppedEvent")), nullptr);
    struct Listener
    {
        Component* seen = nullptr;
        void Handle(Component* c, bool& handled)
        {
            seen = c;
            handled = true;
        }
    } listener;
    pane->GetOnScrollStoppedEvent().AddDelegate(
        ComponentGenericScrollingPane::ScrollEvent::DelegateType(&listener, &Listener::Handle));
    EXPECT_FALSE(pane->FireScrollStartedEvent());
    EXPECT_TRUE(pane->FireScrollStoppedEvent());
    EXPECT_EQ(listener.seen, pane);
    pane->GetOnScrollStoppedEvent().RemoveDelegate(
        ComponentGenericScrollingPane::ScrollEvent::DelegateType(&listener, &Listener::Handle));
}
} // namespace
