/*
 * Calls the touch handlers of push buttons directly, without the input manager, and checks their
 * look, their selection and the events they fire. Button delegates and script callbacks write to
 * one shared log, so its contents prove both what ran and in which order. MakeButton builds and
 * loads a button with a logging delegate attached, and Touch then plays single steps of a press on
 * it. The script callbacks are free functions that find the log through a global pointer, which
 * has to be set before a scripted button is pressed.
 */
#include "game/screens/components/component_button_push.h"

#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/definitions/ui_callback_custom.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// Plain functions cannot capture the fixture, so the script test points this at its log first and
// clears it at the end. Both callbacks use it without a null test.
std::vector<std::string>* g_scriptLog = nullptr;
// A result of 0 lets the event carry on to its delegates.
unsigned int ScriptGo(Component*)
{
    g_scriptLog->push_back("script:go");
    return 0;
}
// A result of 2 ends the event here, and the button's own delegates are not called.
unsigned int ScriptStop(Component*)
{
    g_scriptLog->push_back("script:stop");
    return 2;
}

// Push buttons on a screen, driven through their touch handlers with the running manager keeping
// the focus; every "OnButtonPressed" goes into the log.
class PushButton : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        UIComponentAnimation::InstallFactory();
        WidgetFixture::SetUp();
        screen = LoadScreen("ComponentScreen", "Tabs");
    }

    // The hook runs after the defaults are set but before the button joins the screen and finishes
    // loading. It can therefore override a default, as the "Loose" button does with "holdsInput".
    // The id is captured as a bare pointer, so it must outlive the button; string literals do.
    ComponentButtonPush* MakeButton(const char* id, const std::function<void(ComponentButtonPush&)>& before = {})
    {
        auto* button = static_cast<ComponentButtonPush*>(
            manager.CreateComponent(nullptr, AsciiString("ComponentButtonPush"), AsciiString(id)));
        EXPECT_NE(button, nullptr);
        if (button == nullptr)
            return nullptr;
        button->SetInputEnabled(true);
        button->SetSize(_Vector2<float>(100.0f, 40.0f));
        Set(*button, "holdsInput", true);
        if (before)
            before(*button);
        screen->AddChild(button, GameCore::HierarchyChangeReason::Detach);
        button->FinishLoading(true);
        // Each delegate keeps the address of its closure. A deque does not move its elements when
        // it grows at the end, so the addresses stay valid as more buttons are made; a vector
        // could reallocate and leave them dangling.
        presses.push_back([this, id](Component*, bool&) { log.push_back(std::string("pressed:") + id); });
        button->GetOnButtonPressedEvent().AddDelegate(
            ComponentButtonPush::ButtonPressedEvent::DelegateType(&presses.back(), &PressClosure::operator()));
        return button;
    }

    // The letter picks the handler: d for down, u for up, x for a release outside. Any other
    // letter does nothing. The point is the same in all cases, so what makes a release an outside
    // one is the handler called, not the position.
    void Touch(ComponentButtonPush& button, char what)
    {
        bool handled = false;
        const _Vector2<float> at(1.0f, 1.0f);
        if (what == 'd')
            button.OnTouchDown(at, handled);
        else if (what == 'u')
            button.OnTouchUp(at, handled);
        else if (what == 'x')
            button.OnTouchUpHeldOutside(at, handled);
    }

    using PressClosure = std::function<void(Component*, bool&)>;
    std::deque<PressClosure> presses;
    ComponentScreenWidget* screen = nullptr;
};

TEST_F(PushButton, APressShrinksTowardsTheCentreAndTheReleaseRestoresExactly)
{
    ComponentButtonPush* button = MakeButton("Play", [](ComponentButtonPush& b) {
        b.SetPosition(_Vector3<float>(30.0f, 40.0f, 7.0f));
        Set(b, "scaleChangeWhenPush", true);
        Set(b, "scalePush", 0.9f);
        Set(b, "centerXWhenPush", true);
        Set(b, "colourChangeWhenPush", true);
        Set(b, "colourPush", Colour(0xFF808080u));
    });
    Touch(*button, 'd');
    EXPECT_TRUE(button->IsPushed());
    // At scale 0.9 a width of 100 loses 10, and half of that moves the left edge from 30 to 35.
    // Only the x centring is switched on, so y stays at 40. The depth goes to 0 while the button
    // is pushed.
    EXPECT_FLOAT_EQ(button->GetPosition().x, 35.0f);
    EXPECT_FLOAT_EQ(button->GetPosition().y, 40.0f);
    EXPECT_FLOAT_EQ(button->GetPosition().z, 0.0f);
    EXPECT_FLOAT_EQ(button->GetScale().x, 0.9f);
    EXPECT_EQ(button->GetColour().PlatformColour(), 0xFF808080u);

    Touch(*button, 'u');
    EXPECT_FALSE(button->IsPushed());
    // These compare exactly, unlike the checks above: the release has to bring back the saved
    // values themselves. Working backwards from the pushed ones could leave a rounding error that
    // adds up over many presses.
    EXPECT_EQ(button->GetPosition().x, 30.0f);
    EXPECT_EQ(button->GetPosition().z, 7.0f);
    EXPECT_EQ(button->GetScale().x, 1.0f);
    EXPECT_EQ(button->GetColour().PlatformColour(), 0xFFFFFFFFu);
    EXPECT_EQ(log, (std::vector<std::string>{"pressed:Play"}));
}

TEST_F(PushButton, ReleasedOutsideItTurnsWhiteWithoutAPress)
{
    ComponentButtonPush* button = MakeButton("Quit", [](ComponentButtonPush& b) {
        // The starting colour differs from both white and the pushed colour, so the final check
        // can tell which of the three the button ended up with.
        b.SetColour(Colour(0xFF102030u));
        Set(b, "colourChangeWhenPush", true);
        Set(b, "colourPush", Colour(0xFF808080u));
    });
    Touch(*button, 'd');
    Touch(*button, 'x');
    EXPECT_TRUE(log.empty());
    // The outside release sets white, then the focus loss it causes restores the saved colour.
    EXPECT_FALSE(button->IsPushed());
    EXPECT_EQ(button->GetColour().PlatformColour(), 0xFF102030u);

    // Without "holdsInput" the button never takes the focus, so it stays pushed and white.
    ComponentButtonPush* loose = MakeButton("Loose", [](ComponentButtonPush& b) { Set(b, "holdsInput", false); });
    Touch(*loose, 'd');
    Touch(*loose, 'x');
    EXPECT_TRUE(loose->IsPushed());
    EXPECT_EQ(loose->GetColour().PlatformColour(), 0xFFFFFFFFu);
}

TEST_F(PushButton, RadioButtonsOfOneGroupReleaseEachOther)
{
    std::vector<ComponentButtonPush*> tabs;
    for (const char* id : {"Tab1", "Tab2", "Tab3"})
        tabs.push_back(MakeButton(id, [](ComponentButtonPush& b) { Set(b, "isRadioButton", true); }));
    // The selection changes over a full press and release. Selecting the second tab has to clear
    // the first, and the third, never touched, must stay clear.
    Touch(*tabs[0], 'd');
    Touch(*tabs[0], 'u');
    EXPECT_TRUE(tabs[0]->IsSelected());
    Touch(*tabs[1], 'd');
    Touch(*tabs[1], 'u');
    EXPECT_FALSE(tabs[0]->IsSelected());
    EXPECT_TRUE(tabs[1]->IsSelected());
    EXPECT_FALSE(tabs[2]->IsSelected());

    // An id without a trailing digit, or of digits only, names no group: it selects itself alone.
    for (const char* id : {"Lone", "42"})
    {
        ComponentButtonPush* lone = MakeButton(id, [](ComponentButtonPush& b) { Set(b, "isRadioButton", true); });
        Touch(*lone, 'd');
        Touch(*lone, 'u');
        EXPECT_TRUE(lone->IsSelected()) << id;
        EXPECT_TRUE(tabs[1]->IsSelected()) << id;
    }
    // The group is the id without its whole run of trailing digits: "Tab12" gives "Tab", while
    // "a1b2" loses just the final 2. If no digit ends the id, or nothing is left in front of the
    // digits, the result is empty.
    const struct
    {
        const char* id;
        const char* group;
    } groups[] = {{"Tab12", "Tab"}, {"Tab", ""}, {"12", ""}, {"", ""}, {"a1b2", "a1b"}};
    for (const auto& g : groups)
        EXPECT_STREQ(ComponentButtonPush::RadioGroupOf(AsciiString(g.id))._GetPtr(), g.group) << g.id;
}

TEST_F(PushButton, TheDisabledColourFollowsItsProperties)
{
    ComponentButtonPush* button = MakeButton("Buy");
    // The colour alone changes nothing. Turning on the flag applies it at once, with no touch or
    // frame in between.
    Set(*button, "colourDisabled", Colour(0xFF404040u));
    EXPECT_EQ(button->GetColour().PlatformColour(), 0xFFFFFFFFu);
    Set(*button, "colourChangeWhenDisabled", true);
    EXPECT_EQ(button->GetColour().PlatformColour(), 0xFF404040u);
}

TEST_F(PushButton, TheAttachedScriptRunsFirstAndMayStopTheDelegates)
{
    g_scriptLog = &log;
    manager.AddUICallback(new UICallbackCustom<>(AsciiString("TestScriptGo"), &ScriptGo));
    manager.AddUICallback(new UICallbackCustom<>(AsciiString("TestScriptStop"), &ScriptStop));
    ComponentButtonPush* button = MakeButton("Scripted");
    UIEventBase* event = button->GetEvent(AsciiString("OnButtonPressed"));
    ASSERT_NE(event, nullptr);
    // Looking the event up by name yields the same object as the getter, so a script attached here
    // and a delegate added in MakeButton belong to one event.
    EXPECT_EQ(event, &button->GetOnButtonPressedEvent());

    Lattice::CRUDScript* script = event->GetOrCreateScript();
    script->AddCommand(UIEventCommand(AsciiString("TestScriptGo"), {}));
    Touch(*button, 'd');
    Touch(*button, 'u');
    EXPECT_EQ(log, (std::vector<std::string>{"script:go", "pressed:Scripted"}));

    log.clear();
    // Without clearing, the first command would stay in the script and log its own line ahead of
    // the stopping one.
    script->ClearCommands();
    script->AddCommand(UIEventCommand(AsciiString("TestScriptStop"), {}));
    Touch(*button, 'd');
    Touch(*button, 'u');
    EXPECT_EQ(log, (std::vector<std::string>{"script:stop"}));

    // A suspended button fires nothing at all.
    log.clear();
    {
        // The suspension lasts as long as this object, so the block has to enclose both the down
        // and the up.
        auto suspension = button->SuspendEvents();
        Touch(*button, 'd');
        Touch(*button, 'u');
    }
    EXPECT_TRUE(log.empty());
    // The log belongs to the fixture and dies with it, so the global must not keep pointing there.
    g_scriptLog = nullptr;
}
} // namespace
