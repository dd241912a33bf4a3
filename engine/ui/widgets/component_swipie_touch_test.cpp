// Touches on a Swipie through the real input manager and touch device: the movement threshold,
// the drag's pursuit of the finger and its pull-back beyond the range, the landing and flick
// rules, taps on pages, and the order of the events of a swipe. Fixed 60 Hz frames.
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/scroll_touch_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// A Swipie at (40, 60), 200 x 100, of three pages 100 wide: page i rests at 50 - 100 i.
class SwipieTouches : public ScrollTouchTest::ScrollTouchFixture
{
protected:
    ComponentSwipie* Make(const std::function<void(ComponentSwipie&)>& configure = {})
    {
        Component* made = m_ui.CreateComponent(m_screen, AsciiString("ComponentSwipie"), AsciiString("swipie"));
        auto* swipie = Component::TryCast<ComponentSwipie>(made);
        EXPECT_NE(swipie, nullptr);
        swipie->SetPosition(_Vector3<float>(40.0f, 60.0f, 0.0f));
        swipie->SetSize(_Vector2<float>(200.0f, 100.0f));
        swipie->SetInputEnabled(true);
        swipie->SetClipsChildren(true);
        swipie->GetPageTemplate()->SetSize(_Vector2<float>(100.0f, 100.0f));
        if (configure)
            configure(*swipie);
        swipie->ResizePageArray(3);
        Frame(30);
        Listen(*swipie);
        return swipie;
    }

    void Listen(ComponentSwipie& swipie)
    {
        m_pageClosures.push_back([this](ComponentSwipie*, int a, int b) {
            m_log.push_back("current " + std::to_string(a) + ">" + std::to_string(b));
        });
        swipie.GetOnCurrentPageChangedEventEx().AddDelegate(
            ComponentSwipie::PageChangeEvent::DelegateType(&m_pageClosures.back(), &PageClosure::operator()));
        m_pageClosures.push_back([this](ComponentSwipie*, int a, int b) {
            m_log.push_back("target " + std::to_string(a) + ">" + std::to_string(b));
        });
        swipie.GetOnTargetPageChangedEvent().AddDelegate(
            ComponentSwipie::PageChangeEvent::DelegateType(&m_pageClosures.back(), &PageClosure::operator()));
        m_plainClosures.push_back([this](ComponentSwipie*) { m_log.push_back("drag started"); });
        swipie.GetOnDragStartedEvent().AddDelegate(
            ComponentSwipie::SwipieEvent::DelegateType(&m_plainClosures.back(), &PlainClosure::operator()));
        m_plainClosures.push_back([this](ComponentSwipie*) { m_log.push_back("drag stopped"); });
        swipie.GetOnDragStoppedEvent().AddDelegate(
            ComponentSwipie::SwipieEvent::DelegateType(&m_plainClosures.back(), &PlainClosure::operator()));
        m_flagClosures.push_back([this](Component*, bool&) { m_log.push_back("scroll started"); });
        swipie.GetOnScrollStartedEvent().AddDelegate(ComponentGenericScrollingPane::ScrollEvent::DelegateType(
            &m_flagClosures.back(), &FlagClosure::operator()));
        m_flagClosures.push_back([this](Component*, bool&) { m_log.push_back("scroll stopped"); });
        swipie.GetOnScrollStoppedEvent().AddDelegate(ComponentGenericScrollingPane::ScrollEvent::DelegateType(
            &m_flagClosures.back(), &FlagClosure::operator()));
        m_flagClosures.push_back([this](Component*, bool&) { m_log.push_back("highlighted tapped"); });
        swipie.GetOnHighlightedPageTappedEvent().AddDelegate(
            ComponentSwipie::ComponentFlagEvent::DelegateType(&m_flagClosures.back(), &FlagClosure::operator()));
        m_tapClosures.push_back([this](Component*, int& page, bool&) {
            m_log.push_back("page tapped " + std::to_string(page));
            if (m_redirect >= 0)
                page = m_redirect;
        });
        swipie.GetOnPageTappedEvent().AddDelegate(
            ComponentSwipie::PageTappedEvent::DelegateType(&m_tapClosures.back(), &TapClosure::operator()));
    }

    using PageClosure = std::function<void(ComponentSwipie*, int, int)>;
    using PlainClosure = std::function<void(ComponentSwipie*)>;
    using FlagClosure = std::function<void(Component*, bool&)>;
    using TapClosure = std::function<void(Component*, int&, bool&)>;
    std::deque<PageClosure> m_pageClosures;
    std::deque<PlainClosure> m_plainClosures;
    std::deque<FlagClosure> m_flagClosures;
    std::deque<TapClosure> m_tapClosures;
    std::vector<std::string> m_log;
    int m_redirect = -1;
};

// A movement below the threshold is no drag; the threshold never counts below 3.
TEST_F(SwipieTouches, ADragStartsAtTheThresholdAndNeverBelowThree)
{
    struct Case
    {
        float threshold;
        float moved;
        bool drags;
    };
    const Case cases[] = {{3.5f, 3.4f, false}, {3.5f, 3.5f, true}, {1.0f, 2.9f, false}, {1.0f, 3.0f, true}};
    for (const Case& c : cases)
    {
        ComponentSwipie* swipie = Make([&](ComponentSwipie& s) { Set<float>(s, "startMovementThreshold", c.threshold); });
        ASSERT_NE(swipie, nullptr);
        Touch(true, 100.0f, 110.0f);
        Touch(true, 100.0f - c.moved, 110.0f);
        EXPECT_EQ(swipie->IsScrolling(), c.drags) << c.threshold << " " << c.moved;
        // Vertical movement of any size is not a drag of a horizontal Swipie.
        Touch(true, 100.0f, 170.0f);
        EXPECT_EQ(swipie->IsScrolling(), c.drags) << c.threshold << " " << c.moved;
        Touch(false, 100.0f, 170.0f);
        Frame(60);
        m_ui.MarkComponentForDelete(swipie);
        GameCore::Internal::FlushEntityDeleteQueue();
    }
}

// Once dragged, the content closes 95% of the gap to the finger each frame; beyond the range it is
// also pulled back by 80% of the excess of its next position.
TEST_F(SwipieTouches, TheContentPursuesTheFingerAndIsPulledBackBeyondTheRange)
{
    ComponentSwipie* swipie = Make();
    ASSERT_NE(swipie, nullptr);
    ASSERT_FLOAT_EQ(swipie->GetAxisScrollPosition(), 50.0f);
    Touch(true, 150.0f, 110.0f);
    Touch(true, 140.0f, 110.0f); // passes the threshold; the drag is based here
    ASSERT_TRUE(swipie->IsScrolling());
    const float start = swipie->GetAxisScrollPosition();
    Touch(true, 120.0f, 110.0f); // 20 to the left
    EXPECT_NEAR(swipie->GetAxisScrollPosition(), start - 19.0f, 0.01f);
    Touch(true, 120.0f, 110.0f);
    EXPECT_NEAR(swipie->GetAxisScrollPosition(), start - 19.95f, 0.01f);

    // Dragged 40 to the right of the first page's resting position (max 50).
    Touch(true, 180.0f, 110.0f);
    const float p = swipie->GetAxisScrollPosition();
    const float m = 0.95f * (start + 40.0f - p);
    const float q = p + m;
    const float expected = q > 50.0f ? q + 0.8f * (50.0f - q) : q;
    Touch(true, 180.0f, 110.0f);
    EXPECT_NEAR(swipie->GetAxisScrollPosition(), expected, 0.05f);
    Touch(false, 180.0f, 110.0f);
    Frame(60);
    EXPECT_FLOAT_EQ(swipie->GetAxisScrollPosition(), 50.0f);
    EXPECT_EQ(swipie->GetCurrentPage(), 0);
}

// A short, quick drag that would drift back onto the page it left still moves on one page in the
// direction of the motion, unless flicks are off.
TEST_F(SwipieTouches, AFlickMovesOnOnePageInItsDirection)
{
    struct Case
    {
        bool flick;
        int lands;
    };
    const Case cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases)
    {
        ComponentSwipie* swipie = Make([&](ComponentSwipie& s) { Set<bool>(s, "allowSwipieFlick", c.flick); });
        ASSERT_NE(swipie, nullptr);
        Touch(true, 150.0f, 110.0f);
        Touch(true, 145.0f, 110.0f);
        Touch(true, 137.0f, 110.0f);
        Touch(false, 137.0f, 110.0f);
        Frame(60);
        EXPECT_EQ(swipie->GetCurrentPage(), c.lands) << c.flick;
        m_ui.MarkComponentForDelete(swipie);
        GameCore::Internal::FlushEntityDeleteQueue();
    }
}

// A still touch is a tap on the page under it: the current page raises its own event; another
// page raises the page event, and with "scrollToTappedPage" the Swipie goes to the page the
// handlers leave.
TEST_F(SwipieTouches, TapsReachThePagesAndMayBeRedirected)
{
    struct Case
    {
        const char* name;
        float x;
        bool scrollTo;
        int redirect;
        std::vector<std::string> events;
        int lands;
    };
    const Case cases[] = {
        // The tap and the release each choose the landing page: two requests for the same page.
        {"the current page", 140.0f, false, -1, {"highlighted tapped", "target -1>0", "target 0>0"}, 0},
        {"the next page", 215.0f, false, -1, {"page tapped 1", "target -1>0", "target 0>0"}, 0},
        {"the next page, followed", 215.0f, true, -1, {"page tapped 1", "target -1>1"}, 1},
        {"redirected", 215.0f, true, 2, {"page tapped 1", "target -1>2"}, 2},
    };
    for (const Case& c : cases)
    {
        ComponentSwipie* swipie = Make([&](ComponentSwipie& s) { Set<bool>(s, "scrollToTappedPage", c.scrollTo); });
        ASSERT_NE(swipie, nullptr);
        m_log.clear();
        m_redirect = c.redirect;
        Touch(true, c.x, 110.0f);
        Touch(false, c.x, 110.0f);
        std::vector<std::string> events;
        for (const std::string& e : m_log)
        {
            if (e.find("tapped") != std::string::npos || e.find("target") != std::string::npos)
                events.push_back(e);
        }
        EXPECT_EQ(events, c.events) << c.name;
        Frame(60);
        EXPECT_EQ(swipie->GetCurrentPage(), c.lands) << c.name;
        m_ui.MarkComponentForDelete(swipie);
        GameCore::Internal::FlushEntityDeleteQueue();
    }
    m_redirect = -1;
}

// The events of a swipe from the first page to the second, in order.
TEST_F(SwipieTouches, ASwipeRaisesItsEventsInOrder)
{
    ComponentSwipie* swipie = Make();
    ASSERT_NE(swipie, nullptr);
    m_log.clear();
    Touch(true, 200.0f, 110.0f);
    for (float x = 190.0f; x >= 110.0f; x -= 10.0f)
        Touch(true, x, 110.0f);
    Frame(2);
    Touch(false, 110.0f, 110.0f);
    Frame(60);
    EXPECT_EQ(m_log, (std::vector<std::string>{"drag started", "scroll started", "current 0>1", "drag stopped",
                                               "target -1>1", "scroll stopped"}));
    EXPECT_EQ(swipie->GetCurrentPage(), 1);
    EXPECT_FLOAT_EQ(swipie->GetAxisScrollPosition(), -50.0f);
}
} // namespace

namespace
{
// With multi-touch on, the first finger drives the drag and a second one is ignored until the
// first is lifted.
TEST_F(SwipieTouches, ASecondFingerIsIgnoredWhileTheFirstDrives)
{
    ComponentSwipie* swipie = Make([&](ComponentSwipie& s) { Set<bool>(s, "multiTouchEnabled", true); });
    ASSERT_NE(swipie, nullptr);
    auto send = [&](uint64_t id, bool down, float x, float y) {
        m_touch->TouchEventRecieved(id, down, x / 480.0f, y / 320.0f, 0.0f);
        m_input->Update(1.0f / 60.0f);
        Frame();
    };
    send(1, true, 150.0f, 110.0f);
    send(1, true, 130.0f, 110.0f);
    ASSERT_TRUE(swipie->IsScrolling());
    const float before = swipie->GetAxisScrollPosition();
    // The second finger goes down and moves far to the right: nothing changes but the first's pull.
    send(2, true, 60.0f, 110.0f);
    send(2, true, 230.0f, 110.0f);
    send(1, true, 130.0f, 110.0f);
    EXPECT_LT(swipie->GetAxisScrollPosition(), before + 1.0f);
    send(2, false, 230.0f, 110.0f);
    EXPECT_TRUE(swipie->IsScrolling());
    send(1, false, 130.0f, 110.0f);
    Frame(60);
    EXPECT_FALSE(swipie->IsScrolling());
}
} // namespace
