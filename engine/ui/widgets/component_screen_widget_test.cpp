/*
 * Checks how a screen widget fits its workspace to the viewport, plays its transitions, announces
 * its state and leaves the tree. Apart from the scale mode table, the tests share one pattern: the
 * fixture's LoadScreen builds a screen, runs the optional setup lambda on it and then finishes
 * loading, so properties and listeners set in the lambda are in place when the loading events
 * fire. After that, time moves by hand through UpdateScreen, where transforms are rebuilt and
 * transition clocks advance. Logger appends names to the fixture's log, whose order the event
 * tests compare.
 */
#include "engine/ui/widgets/component_screen_widget.h"

#include "engine/ui/animation/ui_animation_lerp.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;
using Plinth::WidgetTest::WidgetFixture;

// The tolerance absorbs the rounding of the float products and sums behind a mapped point. Both
// expectations are non-fatal, so a wrong x does not hide a wrong y.
void ExpectPoint(const _Vector2<float>& actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, 1e-3f);
    EXPECT_NEAR(actual.y, y, 1e-3f);
}

// Where a transform of the screen puts a point.
_Vector2<float> Map(const UIComponentTransform& t, const _Vector2<float>& point)
{
    return UIComponentTransform::Transform(t, point);
}

// --- Scale modes --------------------------------------------------------------------------------------------

TEST(ScreenScaleModes, EachModeScalesTheWorkspaceOntoTheScreen)
{
    struct Case
    {
        const char* name;
        float screenW, screenH;
        float expectX, expectY;
    };
    const _Vector2<float> workspace(1024.0f, 768.0f);
    // The ratios are 2048 / 1024 = 2 across and 1152 / 768 = 1.5 down. KeepAspect takes the
    // smaller for both axes, ScaleX the width's, ScaleY the height's, and Scale keeps one for each
    // axis. The lower-case row shows that names match whatever their case, and "Stretch" stands
    // for a name no mode has.
    const Case cases[] = {
        {"KeepAspect", 2048, 1536, 2.0f, 2.0f}, {"KeepAspect", 2048, 1152, 1.5f, 1.5f},
        {"Scale", 2048, 1152, 2.0f, 1.5f},      {"scale", 2048, 1152, 2.0f, 1.5f},
        {"ScaleX", 2048, 1152, 2.0f, 2.0f},     {"ScaleY", 2048, 1152, 1.5f, 1.5f},
        {"None", 2048, 1152, 1.0f, 1.0f},       {"Stretch", 2048, 1152, 2.0f, 1.5f},
    };
    for (const Case& c : cases)
    {
        const UIScaleToViewportMode::UIScaleToViewportMode mode = UIScaleToViewportMode::Deserialize(AsciiString(c.name));
        const _Vector2<float> s = UIScaleToViewportMode::GetScale(mode, _Vector2<float>(c.screenW, c.screenH), workspace);
        EXPECT_FLOAT_EQ(s.x, c.expectX) << c.name << " " << c.screenW << "x" << c.screenH;
        EXPECT_FLOAT_EQ(s.y, c.expectY) << c.name << " " << c.screenW << "x" << c.screenH;
    }
    // An unknown name scales just as Scale does, so the table alone could not tell the two modes
    // apart.
    EXPECT_EQ(UIScaleToViewportMode::Deserialize(AsciiString("Stretch")), UIScaleToViewportMode::Invalid);
}

// --- The base transform ---------------------------------------------------------------------------------

TEST_F(WidgetFixture, TheBaseTransformMapsTheWorkspaceOntoTheSafeZone)
{
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Menu");
    ASSERT_NE(screen, nullptr);
    // A step of zero seconds is enough to build the transform that the checks below read.
    screen->UpdateScreen(0.0f);

    // Safe zone (100, 50, 900, 450) is 800 × 400; the 400 × 200 workspace scales by 2 both ways.
    const UIComponentTransform& t = screen->GetAbsoluteTransform();
    ExpectPoint(Map(t, _Vector2<float>(0.0f, 0.0f)), 100.0f, 50.0f);
    ExpectPoint(Map(t, _Vector2<float>(400.0f, 200.0f)), 900.0f, 450.0f);
    // The client size is in workspace units, not pixels: 800 / 2 by 400 / 2.
    ExpectPoint(screen->GetScreenClientSize(), 400.0f, 200.0f);
    const Lattice::Clipping::UIConvexHull& hull = screen->GetScreenSpaceClippingBounds();
    // The count is fatal because the corners are indexed next. Their order is checked too: top
    // left, top right, bottom right, bottom left.
    ASSERT_EQ(hull.GetVertexCount(), 4u);
    ExpectPoint(_Vector2<float>(hull[0].x, hull[0].y), 100.0f, 50.0f);
    ExpectPoint(_Vector2<float>(hull[1].x, hull[1].y), 900.0f, 50.0f);
    ExpectPoint(_Vector2<float>(hull[2].x, hull[2].y), 900.0f, 450.0f);
    ExpectPoint(_Vector2<float>(hull[3].x, hull[3].y), 100.0f, 450.0f);
    ASSERT_TRUE(screen->IsAbsoluteTransformInvertible());
    // The inverse takes the offset off before dividing: (900 - 100) / 2 = 400 and (450 - 50) / 2 =
    // 200.
    ExpectPoint(Map(screen->GetAbsoluteTransformInverse(), _Vector2<float>(900.0f, 450.0f)), 400.0f, 200.0f);
    // Scale only: the safe-zone offset is the base transform's, not the calculated one's.
    ExpectPoint(Map(screen->CalculateAbsoluteTransform(), _Vector2<float>(10.0f, 10.0f)), 20.0f, 20.0f);
    EXPECT_TRUE(screen->IsLayoutDone());
}

TEST_F(WidgetFixture, ScaleModeSafeZoningAndWorkspaceChangesRebuildTheTransformAtTheNextUpdate)
{
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Menu");
    ASSERT_NE(screen, nullptr);
    screen->UpdateScreen(0.0f);

    // Without safe zoning the whole 1000 × 500 viewport is the screen.
    Set(*screen, "ignoreSafeZoning", true);
    // Setting the property only marks the transform; the new one exists after the next update.
    EXPECT_TRUE(screen->IsBaseTransformDirty());
    // Now 1000 / 400 and 500 / 200 both give 2.5, and the offset of the safe zone is gone.
    screen->UpdateScreen(0.0f);
    ExpectPoint(Map(screen->GetAbsoluteTransform(), _Vector2<float>(0.0f, 0.0f)), 0.0f, 0.0f);
    ExpectPoint(Map(screen->GetAbsoluteTransform(), _Vector2<float>(400.0f, 200.0f)), 1000.0f, 500.0f);

    // With a scale of 1 a workspace unit is a pixel, so the client size grows to that of the
    // viewport, safe zoning still being ignored.
    Set(*screen, "scaleToViewportMode", AsciiString("None"));
    screen->UpdateScreen(0.0f);
    ExpectPoint(Map(screen->GetAbsoluteTransform(), _Vector2<float>(400.0f, 200.0f)), 400.0f, 200.0f);
    ExpectPoint(screen->GetScreenClientSize(), 1000.0f, 500.0f);

    Set(*screen, "scaleToViewportMode", AsciiString("KeepAspect"));
    screen->SetWorkspaceSize(_Vector2<float>(500.0f, 100.0f));
    EXPECT_TRUE(screen->IsBaseTransformDirty());
    screen->UpdateScreen(0.0f);
    // min(1000 / 500, 500 / 100) = 2: the workspace fills the width and keeps to the top, the
    // room left over below.
    ExpectPoint(Map(screen->GetAbsoluteTransform(), _Vector2<float>(0.0f, 0.0f)), 0.0f, 0.0f);
    ExpectPoint(Map(screen->GetAbsoluteTransform(), _Vector2<float>(500.0f, 100.0f)), 1000.0f, 200.0f);
    // min(1000 / 100, 500 / 100) = 5: the workspace's 500 pixels of width sit in the middle of the
    // 1000, while the client rectangle reaches both edges.
    screen->SetWorkspaceSize(_Vector2<float>(100.0f, 100.0f));
    screen->UpdateScreen(0.0f);
    ExpectPoint(Map(screen->GetAbsoluteTransform(), _Vector2<float>(0.0f, 0.0f)), 250.0f, 0.0f);
    ExpectPoint(Map(screen->GetAbsoluteTransform(), _Vector2<float>(100.0f, 100.0f)), 750.0f, 500.0f);
    // In workspace units the client rectangle runs from -50 to 150 across: 250 + 5 * -50 = 0 and
    // 250 + 5 * 150 = 1000. Its left edge is therefore negative whenever the workspace is centred
    // with room at the sides.
    const PlinthRectangleT<float> client = screen->GetClientBounds();
    ExpectPoint(Map(screen->GetAbsoluteTransform(), _Vector2<float>(client.left, client.top)), 0.0f, 0.0f);
    ExpectPoint(Map(screen->GetAbsoluteTransform(), _Vector2<float>(client.right, client.bottom)), 1000.0f, 500.0f);
    screen->SetWorkspaceSize(_Vector2<float>(500.0f, 100.0f));
    // This update clears the mark, so the last check sees only what setting the same size again
    // does.
    screen->UpdateScreen(0.0f);
    // The same size again is no change.
    screen->SetWorkspaceSize(_Vector2<float>(500.0f, 100.0f));
    EXPECT_FALSE(screen->IsBaseTransformDirty());
}

// --- Transitions ---------------------------------------------------------------------------------------------

TEST_F(WidgetFixture, AZoomInScalesAboutTheSafeZoneCentreAndCompletesAfterItsTime)
{
    int completions = 0;
    // The transition has to be configured in the lambda, because loading already starts it with
    // the values it finds.
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Menu", [](ComponentScreenWidget& s) {
        Set(s, "transitionIn", AsciiString("Zoom"));
        Set(s, "transitionInTime", 0.5f);
    });
    ASSERT_NE(screen, nullptr);
    screen->GetOnScreenTransitionInCompleteEvent().AddDelegate(Logger("complete"));
    // Loading an enabled screen starts its transition in.
    ASSERT_TRUE(screen->IsTransitioningIn());
    // The delegate is built from the address of this object and a member function pointer, so the
    // object has to outlive the moment the completion runs.
    std::function<void(ComponentScreen*, const ComponentScreenTransitionDelegate::Params&)> done =
        [&completions](ComponentScreen*, const ComponentScreenTransitionDelegate::Params&) { ++completions; };
    // Asking again while the transition runs attaches a completion to it. No update has run yet,
    // so the clock is still at zero and the next step of 0.25 s lands exactly half-way.
    screen->TransitionIn(ComponentScreenTransitionDelegate(
        ComponentScreenTransitionDelegate::Function(&done, &decltype(done)::operator())));

    screen->UpdateScreen(0.25f);
    // 0.25 s of 0.5 s is a progress of 0.5. The setup names no lerp, so the expected curve is the
    // widget's default.
    const float f = UIAnimationLerp::LerpFactor(UIAnimationLerp::EaseOutEaseIn, 0.5f);
    EXPECT_NEAR(screen->GetTransitionScale().x, f, 1e-5f);
    // The centre (500, 250) stays put; a workspace corner is pulled towards it by the factor.
    const UIComponentTransform& t = screen->GetAbsoluteTransform();
    ExpectPoint(Map(t, _Vector2<float>(200.0f, 100.0f)), 500.0f, 250.0f);
    // The corner lies 400 by 200 pixels from the centre at full size. With a factor of 1 this
    // gives (100, 50), its place without a transition.
    ExpectPoint(Map(t, _Vector2<float>(0.0f, 0.0f)), 500.0f - 400.0f * f, 250.0f - 200.0f * f);
    EXPECT_TRUE(log.empty());

    screen->UpdateScreen(0.25f); // the clock reaches 0.5, not past it
    EXPECT_NEAR(screen->GetTransitionScale().x, 1.0f, 1e-5f);
    // A clock equal to the transition time still counts as running, which gives one update at full
    // scale. Only a step beyond it ends the transition and runs the completion and the event.
    EXPECT_TRUE(screen->IsTransitioningIn());
    EXPECT_EQ(completions, 0);

    screen->UpdateScreen(0.01f);
    EXPECT_FALSE(screen->IsTransitioningIn());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log, std::vector<std::string>({"complete"}));
    // A completion is used up when it runs; later updates must not call it again.
    screen->UpdateScreen(0.01f);
    EXPECT_EQ(completions, 1);
}

TEST_F(WidgetFixture, ATransitionOutHalfWayThroughASweepInStartsFromWhereTheSweepGot)
{
    // Linear lerps keep the expected offsets plain fractions of the 800 pixels. The lower-case
    // "sweepleft" also shows that transition names ignore case.
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Menu", [](ComponentScreenWidget& s) {
        Set(s, "transitionIn", AsciiString("SweepLeft"));
        Set(s, "transitionInTime", 1.0f);
        Set(s, "transitionInLerp", AsciiString("Linear"));
        Set(s, "transitionOut", AsciiString("sweepleft"));
        Set(s, "transitionOutTime", 0.5f);
        Set(s, "transitionOutLerp", AsciiString("Linear"));
    });
    ASSERT_NE(screen, nullptr);
    screen->UpdateScreen(0.5f);
    // Half-way in from -800 (the safe zone's width).
    EXPECT_NEAR(screen->GetTransitionTranslation().x, -400.0f, 1e-3f);

    screen->GetOnScreenTransitionOutBeginEvent().AddDelegate(Logger("outBegin"));
    screen->TransitionOut();
    // The begin event fires inside TransitionOut itself, before any update.
    EXPECT_EQ(log, std::vector<std::string>({"outBegin"}));
    EXPECT_FALSE(screen->IsTransitioningIn());
    EXPECT_TRUE(screen->IsTransitioningOut());
    // Half of the sweep in was done, so the way out starts with half of its 0.5 s already on the
    // clock.
    EXPECT_NEAR(screen->GetTransitionClock(), 0.25f, 1e-6f);

    // From -400 back to -800 over 0.5 s, linearly, with the clock already at 0.25 s.
    screen->UpdateScreen(0.125f);
    // The clock is at 0.25 + 0.125 = 0.375 s, or 0.75 of the time: -400 - 300 = -700.
    EXPECT_NEAR(screen->GetTransitionTranslation().x, -400.0f - 400.0f * 0.75f, 1e-2f);
    // The translation is in screen pixels and is added after the scaling by 2, so -700 moves the
    // corner by exactly 700.
    ExpectPoint(Map(screen->GetAbsoluteTransform(), _Vector2<float>(0.0f, 0.0f)), 100.0f - 700.0f, 50.0f);
    screen->UpdateScreen(0.2f);
    // Past the out time: the screen has gone and disabled itself.
    EXPECT_FALSE(screen->IsTransitioningOut());
    EXPECT_FALSE(screen->GetEnabledEntry()->GetValue());
    // Going out without asking for removal leaves the screen alive, ready to be enabled again.
    EXPECT_FALSE(screen->IsMarkedForDeletion());
}

TEST_F(WidgetFixture, APendingCompletionIsReplacedOnlyByANonEmptyOne)
{
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Menu", [](ComponentScreenWidget& s) {
        Set(s, "transitionOut", AsciiString("Zoom"));
        Set(s, "transitionOutTime", 0.5f);
    });
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> calls;
    // Records its first parameter as well, or an empty text when the delegate carries none, so the
    // log shows that the parameters travel with the completion.
    std::function<void(ComponentScreen*, const ComponentScreenTransitionDelegate::Params&)> first =
        [&calls](ComponentScreen*, const ComponentScreenTransitionDelegate::Params& p) {
            calls.push_back("first:" + std::string(p.empty() ? "" : p[0].GetValue()._GetPtr()));
        };
    std::function<void(ComponentScreen*, const ComponentScreenTransitionDelegate::Params&)> second =
        [&calls](ComponentScreen*, const ComponentScreenTransitionDelegate::Params&) { calls.push_back("second"); };
    using Function = ComponentScreenTransitionDelegate::Function;
    screen->UpdateScreen(0.1f); // the (instant) transition in ends

    screen->TransitionOut(ComponentScreenTransitionDelegate(Function(&first, &decltype(first)::operator()),
                                                            {ComponentScreenTransitionDelegate::Param("Shop")}));
    // The first way out is still running here. An empty completion must leave the pending one and
    // its parameter in place.
    screen->TransitionOut(ComponentScreenTransitionDelegate::Empty);
    screen->UpdateScreen(0.6f);
    EXPECT_EQ(calls, std::vector<std::string>({"first:Shop"}));

    // Brings the screen back for a second round. This transition has no time set, so the short
    // update after it is enough to end it.
    screen->TransitionIn(ComponentScreenTransitionDelegate::Empty);
    screen->UpdateScreen(0.1f);
    screen->TransitionOut(ComponentScreenTransitionDelegate(Function(&first, &decltype(first)::operator())));
    // A real completion does take the place of the pending one: "first" gains no second entry, and
    // "second" is the one that runs when the clock passes 0.5 s.
    screen->TransitionOut(Function(&second, &decltype(second)::operator()));
    screen->UpdateScreen(0.6f);
    EXPECT_EQ(calls, std::vector<std::string>({"first:Shop", "second"}));
}

TEST_F(WidgetFixture, TransitionOutWithRemovalHandsTheScreenToTheManagersNextUpdate)
{
    // Both screens take the same steps and differ only in the removal flag. Inside the loop they
    // must look alike, as the flag shows its effect only in the manager's update.
    for (const char* id : {"Hidden", "Removed"})
    {
        ComponentScreenWidget* screen = LoadScreen("ComponentScreen", id);
        ASSERT_NE(screen, nullptr);
        screen->UpdateScreen(0.1f);
        // Through the record's virtual, the way the manager and the game-side handle ask.
        static_cast<ComponentScreen*>(screen)->TransitionOut(std::string(id) == "Removed");
        // No time is set for the way out, so this one step finishes it.
        screen->UpdateScreen(0.1f);
        // The completion ran inside the screen's own step, which still has its screen.
        EXPECT_FALSE(screen->GetEnabledEntry()->GetValue()) << id;
        EXPECT_FALSE(screen->IsMarkedForDeletion()) << id;
    }
    // Deletion waits for this call. Destroying the screen from its own completion would pull it
    // away while its update is still running.
    manager.Update(0.016f);
    EXPECT_NE(manager.GetRootComponent()->FindChildComponent(AsciiString("Hidden")), nullptr);
    EXPECT_EQ(manager.GetRootComponent()->FindChildComponent(AsciiString("Removed")), nullptr);
}

TEST_F(WidgetFixture, NamedAnimationsSetTheDurationAndTheirNamesArePlaceholders)
{
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Menu", [](ComponentScreenWidget& s) {
        Set(s, "transitionInAnimation", AsciiString("Appear"));
    });
    ASSERT_NE(screen, nullptr);
    std::vector<AsciiString> names;
    screen->GetPlaceholderAnimationNames(names);
    // The order is in, then out. The setup names no animation for the way out, so the second entry
    // is the default name.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0]._GetPtr(), "Appear");
    EXPECT_STREQ(names[1]._GetPtr(), "TransitionOut");
    // No animation of that name and no transform time: the transition ends on the first update.
    EXPECT_TRUE(screen->IsTransitioningIn());
    // With a duration of zero, any positive step puts the clock past the end.
    screen->UpdateScreen(0.001f);
    EXPECT_FALSE(screen->IsTransitioningIn());
}

// --- Loading and enabling ----------------------------------------------------------------------------------

TEST_F(WidgetFixture, LoadingEnablingAndDisablingAnnounceTheScreenInOrder)
{
    // The delegate points at the closure stored last, so the container must keep earlier closures
    // in place as more are pushed and must outlive the manager's use of them.
    auto managerLogger = [this](const char* name) {
        screenClosures.push_back([this, name](ComponentScreen* s) { log.push_back(std::string(name) + ":" + s->GetId()._GetPtr()); });
        return DelegateEvent<void(ComponentScreen*)>::DelegateType(&screenClosures.back(), &ScreenClosure::operator());
    };
    // These are hooked up before LoadScreen, because loading itself fires loaded, displayed and
    // enabled.
    manager.m_onScreenLoaded.Add(managerLogger("loaded"));
    manager.m_onScreenDisplayed.Add(managerLogger("displayed"));
    manager.m_onScreenEnabled.Add(managerLogger("enabled"));
    manager.m_onScreenDisabled.Add(managerLogger("disabled"));

    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Menu", [this](ComponentScreenWidget& s) {
        s.GetOnScreenLoadedEvent().AddDelegate(Logger("OnScreenLoaded"));
        s.GetOnScreenDisplayedEvent().AddDelegate(Logger("OnScreenDisplayed"));
        s.GetOnScreenEnabledEvent().AddDelegate(Logger("OnScreenEnabled"));
        s.GetOnScreenDisabledEvent().AddDelegate(Logger("OnScreenDisabled"));
    });
    ASSERT_NE(screen, nullptr);
    // At each stage the manager's event comes before the screen's own, and the stages run loaded,
    // displayed, enabled.
    EXPECT_EQ(log, std::vector<std::string>({"loaded:Menu", "OnScreenLoaded", "displayed:Menu", "OnScreenDisplayed",
                                             "enabled:Menu", "OnScreenEnabled"}));
    log.clear();
    screen->SetEnabled(false);
    screen->SetEnabled(true);
    // Displayed only the first time.
    EXPECT_EQ(log, std::vector<std::string>({"disabled:Menu", "OnScreenDisabled", "enabled:Menu", "OnScreenEnabled"}));

    // A screen loaded disabled is announced as disabled, and displayed when first enabled.
    log.clear();
    // This screen gets no listeners of its own, so only the manager's entries appear in the log.
    ComponentScreenWidget* hidden =
        LoadScreen("ComponentScreen", "Later", [](ComponentScreenWidget& s) { s.SetEnabled(false); });
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(log, std::vector<std::string>({"loaded:Later", "disabled:Later"}));
    EXPECT_FALSE(hidden->IsTransitioningIn());
    log.clear();
    // The first enabling makes up for what loading left out: displayed is announced ahead of
    // enabled, and the transition in starts.
    hidden->SetEnabled(true);
    EXPECT_EQ(log, std::vector<std::string>({"displayed:Later", "enabled:Later"}));
    EXPECT_TRUE(hidden->IsTransitioningIn());
}

TEST_F(WidgetFixture, ScriptsOfScreenEventsRunBeforeAndCanStopTheirListeners)
{
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Menu", [this](ComponentScreenWidget& s) {
        s.GetOnScreenLoadedEvent().AddDelegate(Logger("OnScreenLoaded"));
        s.GetOnScreenEnabledEvent().AddDelegate(Logger("OnScreenEnabled"));
        // No callback has this name, so the script aborts and the listeners stay silent.
        UIEventBase* loaded = s.GetEvent(AsciiString("OnScreenLoaded"));
        // A failed ASSERT returns from this lambda only; the test body would carry on after
        // LoadScreen.
        ASSERT_NE(loaded, nullptr);
        loaded->GetOrCreateScript()->AddCommand(UIEventCommand(AsciiString("NoSuchCallback"), {}));
    });
    ASSERT_NE(screen, nullptr);
    // The abort is confined to the event that owns the script: OnScreenEnabled has none, so its
    // listener still runs.
    EXPECT_EQ(log, std::vector<std::string>({"OnScreenEnabled"}));
    // A script can be attached only to an event that GetEvent finds, so each of these names has to
    // resolve.
    for (const char* name : {"OnScreenLoaded", "OnScreenDisplayed", "OnScreenRemoved", "OnScreenEnabled",
                             "OnScreenDisabled", "OnScreenTransitionOutBegin", "OnScreenTransitionInComplete"})
        EXPECT_NE(screen->GetEvent(AsciiString(name)), nullptr) << name;
}

// --- The dialog ------------------------------------------------------------------------------------------------

TEST_F(WidgetFixture, ADialogIsAScreenWithItsOwnRecord)
{
    ComponentScreenWidget* dialog = LoadScreen("ComponentScreenDialog", "Pause", [](ComponentScreenWidget& s) {
        Set(s, "transitionIn", AsciiString("Zoom"));
        Set(s, "transitionInTime", 0.2f);
    });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTypeInfo(), &ComponentScreenDialog::TypeInfo);
    EXPECT_TRUE(dialog->GetInheritsFrom(ComponentScreen::TypeInfo));
    // Reading through the base pointer checks what code that knows only ComponentScreen gets to
    // see of a dialog.
    const ComponentScreen* asScreen = dialog;
    EXPECT_TRUE(asScreen->IsDialog());
    EXPECT_TRUE(asScreen->IsTransitioningIn());
    // 0.3 s is past the 0.2 s set above, so a single step completes the zoom.
    dialog->UpdateScreen(0.3f);
    EXPECT_FALSE(asScreen->IsTransitioningIn());

    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Menu");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(static_cast<const ComponentScreen*>(screen)->IsDialog());
    // Both carry the same properties in the same order.
    EXPECT_EQ(dialog->GetPropertyMap().GetSize(), screen->GetPropertyMap().GetSize());
}
} // namespace
