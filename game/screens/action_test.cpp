#include "game/screens/action.h"

#include "engine/ui/core/component_visual.h"
#include "game/screens/game_screens.h"
#include "game/screens/screens_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Plinth;

// A screen with three boxes: the flier at (10, 20), the start at (10, 20) and the goal at (310, 120)
// in the screen's space, and a scaled panel to re-parent into.
class ActionFixture : public ScreensTest::ScreensFixture
{
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        Action::ClearAll();
        screen = LoadScreen("ComponentScreen", "EndScreen");
        screen->SetEnabled(true);
        flier = Box("Gem", 10.0f, 20.0f, screen);
        from = Box("Slot", 10.0f, 20.0f, screen);
        to = Box("Counter", 310.0f, 120.0f, screen);
        Settle();
        // The screen's space is scaled onto the display: a test that saw every point at 0 would
        // prove nothing.
        EXPECT_GT(OnScreen(to).x - OnScreen(from).x, 100.0f);
    }
    void TearDown() override
    {
        Action::ClearAll();
        ScreensFixture::TearDown();
    }
    ComponentVisual* Box(const char* id, float x, float y, Component* parent)
    {
        auto* box = static_cast<ComponentVisual*>(
            manager.CreateComponent(parent, AsciiString("ComponentVisual"), AsciiString(id)));
        box->SetSize(_Vector2<float>(20.0f, 20.0f));
        box->SetPosition(_Vector3<float>(x, y, 0.0f));
        box->FinishLoading(true);
        return box;
    }
    void Settle() { Frame(); }
    static _Vector2<float> OnScreen(const ComponentVisual* c) { return c->ClientToScreen(_Vector2<float>(0.0f, 0.0f)); }

    ComponentScreenWidget* screen = nullptr;
    ComponentVisual* flier = nullptr;
    ComponentVisual* from = nullptr;
    ComponentVisual* to = nullptr;
};

TEST_F(ActionFixture, AMoveEndsInTheStepThatPassesItsTimeAtTheDestinationHidden)
{
    int completed = 0;
    ASSERT_NE(Action::AddAction(flier, from, to, 0.8f, [&] { ++completed; }, false), nullptr);
    const _Vector2<float> goal = OnScreen(to);
    int steps = 0;
    while (Action::GetCount() > 0 && steps < 100)
    {
        Action::UpdateAll(0.016f);
        ++steps;
        if (Action::GetCount() > 0)
        {
            EXPECT_TRUE(flier->IsEnabled());
            EXPECT_EQ(completed, 0);
        }
    }
    // The elapsed time first passes 0.8 in step 51 (float steps of 0.016 sum just above 0.8 at 50
    // only when rounding says so; the action keeps its own sum, so compare with a sum made alike).
    float sum = 0.0f;
    int expected = 0;
    while (!(sum > 0.8f))
    {
        sum += 0.016f;
        ++expected;
    }
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(flier->IsEnabled());
    // Hidden, the flier is no longer laid out: its stored place is the goal's in the same parent.
    EXPECT_NEAR(flier->GetPosition().x, 310.0f, 0.01f);
    EXPECT_NEAR(flier->GetPosition().y, 120.0f, 0.01f);
    EXPECT_EQ(flier->GetPosition().z, 0.0f);
    (void)goal;
}

TEST_F(ActionFixture, ATimeOfZeroArrivesInTheFirstStep)
{
    int completed = 0;
    Action::AddAction(flier, from, to, 0.0f, [&] { ++completed; }, true);
    Action::UpdateAll(0.016f);
    EXPECT_EQ(Action::GetCount(), 0u);
    EXPECT_EQ(completed, 1);
    EXPECT_NEAR(flier->GetPosition().x, 310.0f, 0.01f);
}

TEST_F(ActionFixture, ACurvedPathBowsAFifthOfTheDistanceEachWay)
{
    // 1 s in steps of 0.25 s puts f at 0.25, 0.5 and 0.75 exactly.
    const _Vector2<float> a = OnScreen(from);
    const _Vector2<float> b = OnScreen(to);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    Action::AddAction(flier, from, to, 1.0f, {}, true);
    const float fs[] = {0.25f, 0.5f, 0.75f};
    const float bow[] = {0.2f, 0.0f, -0.2f};
    for (int i = 0; i < 3; ++i)
    {
        Action::UpdateAll(0.25f);
        Settle();
        const _Vector2<float> p = OnScreen(flier);
        EXPECT_NEAR(p.x, a.x + fs[i] * dx - dy * bow[i], 0.05f) << i;
        EXPECT_NEAR(p.y, a.y + fs[i] * dy + dx * bow[i], 0.05f) << i;
    }
}

TEST_F(ActionFixture, AFollowingMoveLandsOnTheTargetWhereItIsNow)
{
    Action::AddFollowAction(flier, to, 0.5f, {});
    for (int i = 0; i < 10; ++i)
    {
        Action::UpdateAll(0.016f);
        Settle();
    }
    to->SetPosition(_Vector3<float>(200.0f, 160.0f, 0.0f));
    Settle();
    while (Action::GetCount() > 0)
    {
        Action::UpdateAll(0.016f);
        Settle();
    }
    // It travels as the target's child and lands on the target's origin where the target is now.
    EXPECT_EQ(flier->GetParent(), to);
    EXPECT_NEAR(flier->GetPosition().x, 0.0f, 0.01f);
    EXPECT_NEAR(flier->GetPosition().y, 0.0f, 0.01f);
}

TEST_F(ActionFixture, AReParentingKeepsPlaceAndApparentSize)
{
    ComponentVisual* panel = Box("Panel", 100.0f, 50.0f, screen);
    panel->SetScale(_Vector3<float>(2.0f, 4.0f, 1.0f));
    flier->SetScale(_Vector3<float>(1.5f, 1.5f, 1.0f));
    Settle();
    // Measured from the screen's corner: the screen itself may be laid out anew once its tree
    // changes.
    const auto place = [&] {
        const _Vector2<float> corner = screen->ClientToScreen(_Vector2<float>(0.0f, 0.0f));
        return _Vector2<float>(OnScreen(flier).x - corner.x, OnScreen(flier).y - corner.y);
    };
    const _Vector2<float> before = place();
    const _Vector3<float> scaleBefore = flier->GetAbsoluteTransform().GetScale();
    Action::AddMakeChildAction(flier, panel);
    Action::UpdateAll(0.016f);


    EXPECT_EQ(Action::GetCount(), 0u);
    Settle();
    EXPECT_EQ(flier->GetParent(), panel);
    EXPECT_NEAR(place().x, before.x, 0.01f);
    EXPECT_NEAR(place().y, before.y, 0.01f);
    const _Vector3<float> scaleAfter = flier->GetAbsoluteTransform().GetScale();
    EXPECT_NEAR(scaleAfter.x, scaleBefore.x, 0.001f);
    EXPECT_NEAR(scaleAfter.y, scaleBefore.y, 0.001f);
    EXPECT_NEAR(flier->GetScale().x, 0.75f, 0.001f);
}

TEST_F(ActionFixture, ADestroyedObjectDropsOutWithoutItsCallable)
{
    int completed = 0;
    Action::AddAction(flier, from, to, 0.8f, [&] { ++completed; }, false);
    Action::UpdateAll(0.016f);
    Component* gone = flier;
    manager.DeleteComponent(gone);
    GameCore::Internal::FlushEntityDeleteQueue();
    Action::UpdateAll(0.016f);
    EXPECT_EQ(Action::GetCount(), 0u);
    EXPECT_EQ(completed, 0);
    // A missing start or goal adds nothing; the path form refuses what names no visual component.
    EXPECT_EQ(Action::AddAction(from, nullptr, to, 1.0f, {}, false), nullptr);
    EXPECT_EQ(Action::AddAction(".EndScreen@Slot", ".EndScreen@Nothing", ".EndScreen@Counter", 1.0f, {}, false),
              nullptr);
    EXPECT_NE(Action::AddAction(".EndScreen@Slot", ".EndScreen@Slot", ".EndScreen@Counter", 1.0f, {}, false),
              nullptr);
}

TEST_F(ActionFixture, TheScriptCallbacksAnswerTwoForAMissingOrNonVisualComponent)
{
    ASSERT_TRUE(RegisterScreensCallbacks());
    Component* plain = manager.CreateComponent(screen, AsciiString("Component"), AsciiString("Plain"));
    ASSERT_NE(plain, nullptr);
    struct Case
    {
        const char* name;
        std::vector<const char*> args;
        unsigned int answer;
    };
    const Case cases[] = {
        {"AddAction", {".EndScreen@Gem", ".EndScreen@Slot", ".EndScreen@Counter", "0.5"}, 0},
        {"AddAction", {".EndScreen@Gem", ".EndScreen@Nothing", ".EndScreen@Counter", "0.5"}, 2},
        {"AddAction", {".EndScreen@Gem", ".EndScreen@Plain", ".EndScreen@Counter", "0.5"}, 2},
        {"SendToComponent", {".EndScreen@Gem", ".EndScreen@Counter", "0.5"}, 0},
        {"SendToComponent", {".EndScreen@Nothing", ".EndScreen@Counter", "0.5"}, 2},
        {"MakeComponentChildOf", {".EndScreen@Gem", ".EndScreen@Plain"}, 2},
        {"MakeComponentChildOf", {".EndScreen@Gem", ".EndScreen@Counter"}, 0},
        {"MarkComponentForDelete", {".EndScreen@Nothing"}, 2},
        {"KQVAnimationScrubToZero", {".EndScreen@Gem", "true"}, 0},
    };
    for (const Case& c : cases)
    {
        UIEventCommand::Params params;
        for (const char* arg : c.args)
            params.emplace_back(AsciiString(arg));
        EXPECT_EQ(manager.TriggerUICallback(manager.GetRootComponent(), UIEventCommand::Name(AsciiString(c.name)), params),
                  c.answer)
            << c.name << " " << c.args[0];
    }
    EXPECT_EQ(Action::GetCount(), 3u);
}
} // namespace
