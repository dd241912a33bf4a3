// The panning pane and the credits roll: drags through the real input path, drift, bounds, the
// axis lock, the roll's pages, its loop and its automatic scrolling. Fixed 60 Hz frames.
#include "engine/ui/widgets/component_credits.h"
#include "engine/ui/widgets/component_pan_zoom.h"
#include "engine/ui/widgets/scroll_touch_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

class ScrollViews : public ScrollTouchTest::ScrollTouchFixture
{
protected:
    // A pan pane at (40, 40), 200 x 100, over content of the given size.
    ComponentPanZoom* MakePane(float contentWidth, float contentHeight,
                               const std::function<void(ComponentPanZoom&)>& configure = {})
    {
        Component* made = m_ui.CreateComponent(m_screen, AsciiString("ComponentPanZoom"), AsciiString("pan"));
        auto* pane = Component::TryCast<ComponentPanZoom>(made);
        EXPECT_NE(pane, nullptr);
        pane->SetPosition(_Vector3<float>(40.0f, 40.0f, 0.0f));
        pane->SetSize(_Vector2<float>(200.0f, 100.0f));
        pane->SetInputEnabled(true);
        pane->GetScrollableSpace()->SetSize(_Vector2<float>(contentWidth, contentHeight));
        if (configure)
            configure(*pane);
        Frame(2);
        return pane;
    }

    // A roll at (40, 40), 200 x 100, of `pages` pages 50 wide, set up before it finishes loading
    // as a screen file sets it up.
    ComponentCredits* MakeRoll(int pages, const std::function<void(ComponentCredits&)>& configure = {})
    {
        Component* made = m_ui.CreateComponent(AsciiString("ComponentCredits"));
        auto* roll = Component::TryCast<ComponentCredits>(made);
        EXPECT_NE(roll, nullptr);
        if (roll == nullptr)
            return nullptr;
        roll->SetId(AsciiString("roll"));
        roll->PostCreate();
        roll->SetPosition(_Vector3<float>(40.0f, 40.0f, 0.0f));
        roll->SetSize(_Vector2<float>(200.0f, 100.0f));
        roll->SetInputEnabled(true);
        roll->GetPageTemplate()->SetSize(_Vector2<float>(50.0f, 100.0f));
        if (configure)
            configure(*roll);
        roll->ResizePageArray(pages);
        m_screen->AddChild(roll, GameCore::HierarchyChangeReason::Detach);
        roll->FinishLoading(true);
        return roll;
    }

    void Remove(Component* component)
    {
        m_ui.MarkComponentForDelete(component);
        GameCore::Internal::FlushEntityDeleteQueue();
    }
};

// --- Panning pane --------------------------------------------------------------------------------

// The content closes 95% of the gap to the finger per update, then drifts at 0.65 of the previous
// step; it never leaves its bounds for long.
TEST_F(ScrollViews, APanFollowsTheFingerThenDrifts)
{
    ComponentPanZoom* pane = MakePane(1000.0f, 1000.0f);
    ASSERT_NE(pane, nullptr);
    pane->SetScrollPosition(_Vector2<float>(-300.0f, -300.0f));
    Touch(true, 100.0f, 80.0f);
    EXPECT_EQ(pane->GetMotionState(), ComponentPanZoom::Dragging);
    Touch(true, 200.0f, 80.0f);
    EXPECT_TRUE(pane->GetDragStarted());
    EXPECT_NEAR(pane->GetScrollPosition().x, -300.0f + 95.0f, 0.01f);
    Touch(true, 200.0f, 80.0f);
    EXPECT_NEAR(pane->GetScrollPosition().x, -300.0f + 99.75f, 0.01f);
    Touch(false, 200.0f, 80.0f);
    EXPECT_EQ(pane->GetMotionState(), ComponentPanZoom::Drifting);
    const float before = pane->GetVelocity().x;
    Frame();
    EXPECT_NEAR(pane->GetVelocity().x, before * 0.65f, 1e-4f);
    Frame(120);
    EXPECT_EQ(pane->GetMotionState(), ComponentPanZoom::Idle);
    EXPECT_FLOAT_EQ(pane->GetScrollPosition().y, -300.0f);
}

// A locked axis ignores the finger; content narrower than the pane settles at the far edge.
TEST_F(ScrollViews, APanHonoursTheAxisLockAndSettlesNarrowContent)
{
    ComponentPanZoom* pane =
        MakePane(1000.0f, 1000.0f, [&](ComponentPanZoom& p) { Set<bool>(p, "allowPanVertical", false); });
    ASSERT_NE(pane, nullptr);
    pane->SetScrollPosition(_Vector2<float>(-300.0f, -300.0f));
    Touch(true, 100.0f, 80.0f);
    Touch(true, 150.0f, 120.0f);
    Touch(false, 150.0f, 120.0f);
    Frame(120);
    EXPECT_GT(pane->GetScrollPosition().x, -260.0f);
    EXPECT_FLOAT_EQ(pane->GetScrollPosition().y, -300.0f);
    Remove(pane);

    ComponentPanZoom* narrow = MakePane(150.0f, 60.0f);
    ASSERT_NE(narrow, nullptr);
    EXPECT_FLOAT_EQ(narrow->GetMinScrollPos().x, 50.0f);
    Frame(120);
    EXPECT_NEAR(narrow->GetScrollPosition().x, 50.0f, 0.01f);
    EXPECT_NEAR(narrow->GetScrollPosition().y, 40.0f, 0.01f);
}

// A touch that a button inside the pane takes still reaches the pane, which moves once the
// finger has gone 3.5 and then takes the focus.
TEST_F(ScrollViews, ADragBegunOnAButtonStillMovesThePane)
{
    ComponentPanZoom* pane = MakePane(1000.0f, 1000.0f);
    ASSERT_NE(pane, nullptr);
    pane->SetScrollPosition(_Vector2<float>(-300.0f, -300.0f));
    auto* button = m_ui.CreateComponent<ComponentVisual>(pane->GetScrollableSpace(), AsciiString("button"));
    button->SetPosition(_Vector3<float>(300.0f, 300.0f, 0.0f));
    button->SetSize(_Vector2<float>(100.0f, 100.0f));
    button->SetInputEnabled(true);
    std::function<void(Component*, const _Vector2<float>&, bool&)> take = [&](Component* c, const _Vector2<float>&,
                                                                              bool& handled) {
        handled = true;
        c->RequestFocus();
    };
    button->GetOnTouchDownEvent().AddDelegate(Component::TouchEvent::DelegateType(&take, &decltype(take)::operator()));
    Frame(2);
    Touch(true, 100.0f, 80.0f);
    EXPECT_EQ(pane->GetMotionState(), ComponentPanZoom::Dragging);
    Touch(true, 102.0f, 80.0f);
    EXPECT_FALSE(pane->GetDragStarted());
    Touch(true, 110.0f, 80.0f);
    EXPECT_TRUE(pane->GetDragStarted());
    EXPECT_EQ(m_ui.GetFocusedComponent(), pane);
    Touch(true, 110.0f, 80.0f);
    EXPECT_GT(pane->GetScrollPosition().x, -300.0f + 5.0f);
    Touch(false, 110.0f, 80.0f);
    button->GetOnTouchDownEvent().RemoveDelegate(
        Component::TouchEvent::DelegateType(&take, &decltype(take)::operator()));
}

// --- Credits roll --------------------------------------------------------------------------------

TEST_F(ScrollViews, TheRollsPagesAreClonedFromItsTemplate)
{
    ComponentCredits* roll = MakeRoll(-3);
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->GetNumPages(), 0);
    EXPECT_EQ(roll->GetPage(0), nullptr);
    roll->ResizePageArray(2);
    for (int i = 0; i < 2; ++i)
    {
        ComponentGenericPage* page = roll->GetGenericPage(i);
        ASSERT_NE(page, nullptr) << i;
        EXPECT_EQ(page->GetParent(), roll->GetPagesRoot());
        EXPECT_EQ(page->GetOwner(), roll);
        EXPECT_EQ(page->GetPageIndex(), i);
        EXPECT_FLOAT_EQ(page->GetWidth(), 50.0f);
    }
    EXPECT_EQ(roll->GetPageTemplate()->GetOwner(), roll);
    EXPECT_FALSE(roll->GetPageTemplate()->GetEnabledEntry()->GetValue());
    Set<AsciiString>(*roll, "orientation", AsciiString("VERTICAL"));
    EXPECT_EQ(roll->GetPropertyMap().GetProperty<AsciiString>(AsciiString("orientation"))->GetValue(),
              AsciiString("Vertical"));
    Set<AsciiString>(*roll, "orientation", AsciiString("diagonal"));
    EXPECT_EQ(roll->GetPropertyMap().GetProperty<AsciiString>(AsciiString("orientation"))->GetValue(),
              AsciiString("unknown"));
    EXPECT_FALSE(roll->IsHorizontal());
}

// Looped, the content starts a roll's width to the right; scrolling by itself its step eases
// towards speed x dt; once it has left by a tenth of the view it comes in from the far edge.
TEST_F(ScrollViews, ALoopedRollScrollsByItselfAndComesRound)
{
    ComponentCredits* roll = MakeRoll(4, [&](ComponentCredits& r) {
        Set<bool>(r, "autoScrollEnabled", true);
        Set<float>(r, "autoScrollSpeed", -600.0f);
    });
    ASSERT_NE(roll, nullptr);
    EXPECT_FLOAT_EQ(roll->GetOrientedScrollPosition(), 200.0f);
    // The first frame turns the idle roll to scrolling; the first step eases in: 5% of speed x dt.
    Frame(2);
    EXPECT_NEAR(roll->GetAxisVelocity(), 0.05f * -600.0f / 60.0f, 1e-3f);
    Frame(300);
    EXPECT_EQ(roll->GetMotionState(), ComponentCredits::AutoScrolling);
    EXPECT_NEAR(roll->GetAxisVelocity(), -600.0f / 60.0f, 0.05f);
    // Content 200 long in a 200 view: the period is 1.1 x 200 + 200. Wherever the space went, a page
    // of the content is drawn within one period of the view.
    float nearest = 1e9f;
    for (int i = 0; i < 4; ++i)
    {
        const float x = roll->GetPage(i)->GetScreenBounds().left - 40.0f;
        nearest = std::min(nearest, std::fabs(x));
    }
    EXPECT_LT(nearest, 420.0f);
}

// Without a loop, short content settles at the far end (its minimum is above 0); a roll and content
// without any size never divide by a period of 0.
TEST_F(ScrollViews, AnUnloopedRollSettlesShortContentAndAnEmptyRollStaysPut)
{
    ComponentCredits* roll = MakeRoll(2, [&](ComponentCredits& r) { Set<bool>(r, "contentIsLooped", false); });
    ASSERT_NE(roll, nullptr);
    EXPECT_FLOAT_EQ(roll->GetMinScrollPos(), 100.0f);
    Frame(120);
    EXPECT_NEAR(roll->GetOrientedScrollPosition(), 100.0f, 0.01f);
    Remove(roll);

    ComponentCredits* empty = MakeRoll(2, [&](ComponentCredits& r) {
        r.SetSize(_Vector2<float>(0.0f, 0.0f));
        r.GetPageTemplate()->SetSize(_Vector2<float>(0.0f, 0.0f));
        Set<bool>(r, "autoScrollEnabled", true);
    });
    ASSERT_NE(empty, nullptr);
    Frame(30);
    EXPECT_GT(empty->GetOrientedScrollPosition(), 0.0f);
    for (int i = 0; i < 2; ++i)
    {
        const _Vector3<float>& at = empty->GetGenericPage(i)->GetPosition();
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y)) << i;
        EXPECT_FLOAT_EQ(at.x, 0.0f) << i;
    }
}

// A drift against the direction of the automatic scrolling runs out before the scrolling resumes.
TEST_F(ScrollViews, AutoScrollingWaitsForADriftAgainstIt)
{
    ComponentCredits* roll = MakeRoll(8, [&](ComponentCredits& r) {
        Set<bool>(r, "autoScrollEnabled", true);
        Set<float>(r, "autoScrollSpeed", -60.0f);
    });
    ASSERT_NE(roll, nullptr);
    Frame(10);
    Touch(true, 100.0f, 80.0f);
    Touch(true, 130.0f, 80.0f);
    Touch(true, 160.0f, 80.0f);
    Touch(false, 160.0f, 80.0f);
    EXPECT_EQ(roll->GetMotionState(), ComponentCredits::Drifting);
    EXPECT_GT(roll->GetAxisVelocity(), 0.0f);
    Frame(3);
    EXPECT_EQ(roll->GetMotionState(), ComponentCredits::Drifting);
    Frame(120);
    EXPECT_EQ(roll->GetMotionState(), ComponentCredits::AutoScrolling);
    EXPECT_LT(roll->GetAxisVelocity(), 0.0f);
}
} // namespace
