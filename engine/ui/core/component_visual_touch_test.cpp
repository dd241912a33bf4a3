#include "engine/ui/core/component_visual.h"

#include "engine/core/timing.h"
#include "engine/render/display_manager.h"
#include "engine/ui/core/touch_area_fixture.h"
#include "engine/ui/core/user_interface_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::InputFixture;
using Lines = std::vector<std::string>;

// Every multi-touch event of one component as "<event> <touch id>".
struct Recorder
{
    void Down(Component*, const UITouchInfo& t, bool&) { Note("down", t); }
    void Moved(Component*, const UITouchInfo& t, bool&) { Note("moved", t); }
    void Up(Component*, const UITouchInfo& t, bool&) { Note("up", t); }
    void First(ComponentVisual*, const UITouchInfo& t) { Note("first", t); }
    void Last(ComponentVisual*, const UITouchInfo& t) { Note("last", t); }
    void Note(const char* what, const UITouchInfo& t)
    {
        log.push_back(std::string(what) + " " + std::to_string(t.touchId));
    }
    Lines Take()
    {
        Lines out;
        out.swap(log);
        return out;
    }
    Lines log;
};

// A running manager over the display's 640 x 480 viewport with one screen, and a multi-touch
// component at (100, 100)..(200, 200) whose events are recorded. Touch records live in the manager
// as input would leave them.
class MultiTouch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The update takes its viewport, and so the safe zone that decides what is on screen, from
        // the display.
        DisplayManager* display = DisplayManager::GetInstance();
        m_savedViewport = display->GetViewport();
        m_savedNative[0] = display->GetNativeWidth();
        m_savedNative[1] = display->GetNativeHeight();
        display->SetNativeResolution(640, 480);
        manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        screen = Make<TouchScreen>(manager.GetRootComponent(), "screen");
        screen->SetViewport(640.0f, 480.0f);
        visual = manager.CreateComponent<ComponentVisual>(screen, AsciiString("pad"));
        ASSERT_NE(visual, nullptr);
        visual->SetPosition(_Vector3<float>(100.0f, 100.0f, 0.0f));
        visual->SetInputEnabled(true);
        Set(*visual, "multiTouchEnabled", true);
        visual->FinishLoading(true);
        using TouchEvent = Component::MultiTouchEvent::DelegateType;
        using VisualEvent = ComponentVisual::VisualTouchEvent::DelegateType;
        visual->GetOnMultiTouchDownEvent().AddDelegate(TouchEvent(&events, &Recorder::Down));
        visual->GetOnMultiTouchMovedEvent().AddDelegate(TouchEvent(&events, &Recorder::Moved));
        visual->GetOnMultiTouchUpEvent().AddDelegate(TouchEvent(&events, &Recorder::Up));
        visual->GetOnFirstMultiTouchDownEvent().AddDelegate(VisualEvent(&events, &Recorder::First));
        visual->GetOnLastMultiTouchUpEvent().AddDelegate(VisualEvent(&events, &Recorder::Last));
        // Two frames: the first gives the component its outline, the second its hit-test bounds.
        Frame();
        Frame();
        ASSERT_TRUE(visual->PointInside(_Vector2<float>(150.0f, 150.0f)));
    }

    template <typename T>
    static void Set(Component& component, const char* name, const T& value)
    {
        UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
        ASSERT_NE(entry, nullptr) << name;
        entry->SetValue(value);
    }
    void Frame()
    {
        Timing::Update();
        manager.Update(0.016f);
    }
    // The manager's record of a finger, pressed or not, at (x, y).
    UITouchInfo& Finger(uint32_t id, bool pressed, float x = 150.0f, float y = 150.0f)
    {
        UITouchInfo* record = manager.GetOrCreateTouchInfo(id);
        record->state = pressed ? 1 : 0;
        record->position[0] = x;
        record->position[1] = y;
        return *record;
    }
    // What the routing hands the component: a copy of the record.
    void Down(uint32_t id, float x = 150.0f, float y = 150.0f)
    {
        UITouchInfo touch = Finger(id, true, x, y);
        visual->SendMultiTouchDownEvent(touch);
    }
    void Move(uint32_t id, bool pressed, float x, float y)
    {
        UITouchInfo touch = Finger(id, pressed, x, y);
        visual->SendMultiTouchMovedEvent(touch);
    }
    void Up(uint32_t id)
    {
        UITouchInfo touch = Finger(id, false);
        visual->SendMultiTouchUpEvent(touch);
    }
    Component* Owner(uint32_t id) { return manager.GetTouchInfo(id)->owner; }
    void TearDown() override
    {
        // The display is the process's: the tests after this one see the size it had before.
        DisplayManager* display = DisplayManager::GetInstance();
        display->SetNativeResolution(m_savedNative[0], m_savedNative[1]);
        display->SetWindowSize(m_savedViewport.y0, m_savedViewport.y1, m_savedViewport.x0, m_savedViewport.x1);
    }

    UserInterfaceManager manager;
    TouchScreen* screen = nullptr;
    ComponentVisual* visual = nullptr;
    Recorder events;
    DisplayManager::Viewport m_savedViewport{};
    int m_savedNative[2] = {};
};

TEST_F(MultiTouch, TwoFingersOpenAndCloseTheGestureOnce)
{
    Down(1);
    EXPECT_EQ(Owner(1), visual);
    Down(2, 160.0f, 170.0f);
    // Down again while pressed: the copy follows, nothing is reported.
    Down(1, 155.0f, 156.0f);
    ASSERT_NE(visual->GetExistingTouchInfo(1), nullptr);
    EXPECT_EQ(visual->GetExistingTouchInfo(1)->position[0], 155.0f);
    EXPECT_EQ(visual->GetExistingTouchInfo(1)->position[1], 156.0f);
    Up(1);
    Up(2);
    EXPECT_EQ(events.Take(), (Lines{"first 1", "down 1", "down 2", "up 1", "up 2", "last 2"}));
    EXPECT_TRUE(visual->GetCachedTouches().empty());
    EXPECT_FALSE(visual->GetCachedTouches().IsAllocated());
    // Ownership always goes back on the way up.
    EXPECT_EQ(Owner(1), nullptr);
    EXPECT_EQ(Owner(2), nullptr);
}

TEST_F(MultiTouch, TouchesOfOthersAreIgnoredAndARefusedOwnershipDropsTheDown)
{
    TouchArea* other = Make<TouchArea>(screen, "other");
    UITouchInfo owned = Finger(5, true);
    ASSERT_TRUE(manager.RequestTouchOwnership(5, other));
    owned.owner = other;
    bool handled = false;
    visual->OnMultiTouchDown(owned, handled);
    visual->OnMultiTouchMoved(owned, handled);
    visual->OnMultiTouchUp(owned, handled);
    // The copy the component was handed says nobody owns it, but the manager refuses.
    UITouchInfo stale = owned;
    stale.owner = nullptr;
    visual->OnMultiTouchDown(stale, handled);
    EXPECT_TRUE(events.Take().empty());
    EXPECT_EQ(visual->GetExistingTouchInfo(5), nullptr);
    EXPECT_EQ(Owner(5), other);
}

TEST_F(MultiTouch, AFingerThatLeavesIsReleasedUnlessFocusOrRetentionKeepsIt)
{
    struct Case
    {
        const char* name;
        bool focus;
        bool retain;
        Lines frames; // what each of two frames reports after the finger left
        bool tracked; // whether the finger is still tracked at the end
    };
    const Case cases[] = {
        {"released", false, false, {"up 3", "last 3"}, false},
        {"focused", true, false, {}, true},
        {"retained", false, true, {"moved 3", "moved 3"}, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Set(*visual, "retainsMultiTouchOwnership", test.retain);
        if (test.focus)
            visual->RequestFocus();
        Down(3);
        events.Take();
        // The finger slides off; the component hears of it only through its per-frame check.
        Finger(3, true, 400.0f, 400.0f);
        Frame();
        Frame();
        EXPECT_EQ(events.Take(), test.frames);
        const UITouchInfo* copy = visual->GetExistingTouchInfo(3);
        ASSERT_EQ(copy != nullptr, test.tracked);
        if (copy != nullptr)
        {
            EXPECT_EQ(copy->position[0], 400.0f);
        }
        EXPECT_EQ(Owner(3), test.tracked ? visual : nullptr);
        // Clean slate for the next case.
        visual->DropFocus();
        visual->DropAllMultiTouches();
        Finger(3, false);
        events.Take();
    }
}

TEST_F(MultiTouch, AFingerTheManagerForgotIsReleasedAndAReleasedRecordEndsItsTouch)
{
    Down(4);
    Down(6);
    events.Take();
    // Touch 4's record is handed to another finger; touch 6 was let go without an up reaching us.
    manager.GetTouchInfo(4)->touchId = 40;
    Finger(6, false);
    Frame();
    EXPECT_EQ(events.Take(), (Lines{"up 4", "up 6", "last 6"}));
    EXPECT_TRUE(visual->GetCachedTouches().empty());
}

TEST_F(MultiTouch, HotLoadingDecidesWhetherUntrackedTouchesCount)
{
    // Off: moves and ups of a finger the component does not track change nothing at all.
    Set(*visual, "touchHotLoadingSupported", false);
    Move(7, true, 150.0f, 150.0f);
    Up(7);
    EXPECT_TRUE(events.Take().empty());
    EXPECT_EQ(Owner(7), nullptr);

    // On: a pressed finger sliding in from elsewhere is taken on, a down before its move.
    Set(*visual, "touchHotLoadingSupported", true);
    Move(8, true, 150.0f, 150.0f);
    EXPECT_EQ(events.Take(), (Lines{"first 8", "down 8", "moved 8"}));
    EXPECT_EQ(Owner(8), visual);
    // An up of a finger never tracked is reported, but closes nothing.
    Up(9);
    EXPECT_EQ(events.Take(), (Lines{"up 9"}));
    // A tracked finger released by a move ends through the up, then the move is reported.
    Move(8, false, 150.0f, 150.0f);
    EXPECT_EQ(events.Take(), (Lines{"up 8", "last 8", "moved 8"}));
    EXPECT_EQ(Owner(8), nullptr);
}

TEST_F(MultiTouch, HidingReleasesEveryTrackedTouch)
{
    Down(1);
    Down(2);
    events.Take();
    visual->SetVisible(false);
    EXPECT_EQ(events.Take(), (Lines{"up 1", "up 2", "last 2"}));
    EXPECT_EQ(Owner(1), nullptr);
    EXPECT_EQ(Owner(2), nullptr);
    EXPECT_TRUE(visual->GetCachedTouches().empty());
    // Showing it again brings nothing back.
    visual->SetVisible(true);
    EXPECT_TRUE(events.Take().empty());
}
} // namespace
