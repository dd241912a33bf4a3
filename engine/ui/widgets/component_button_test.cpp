/*
 * Drives buttons through their touch and key entry points and compares the result with a log of
 * everything they announce. The fixture's MakeButton creates, configures, attaches and loads a
 * button and then hooks closures that append to that log. Since manager announcements and the
 * button's own events share one list, the tests check their order as well as their presence. The
 * remaining tests cover key binding, the choice between colour and animation, the default pressed
 * colour and the adoption of a caption.
 */
#include "engine/ui/widgets/component_button.h"

#include "engine/core/string_hash.h"
#include "engine/platform/input_manager.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/widgets/component_text.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using Lines = std::vector<std::string>;

// Buttons under the root, driven through their touch handlers with the running manager keeping
// the focus; every state event, click and manager announcement goes into one log.
class ButtonFixture : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        UIComponentAnimation::InstallFactory();
        WidgetFixture::SetUp();
        // The announcement is logged with the button's id, which tells it apart from the button's
        // own "click" line.
        clicked.push_back([this](ComponentButton* b) { log.push_back(std::string("manager:") + b->GetId()._GetPtr()); });
        manager.m_onButtonClicked.Add(
            DelegateEvent<void(ComponentButton*)>::DelegateType(&clicked.back(), &ClickClosure::operator()));
    }

    // Properties that must be in place before loading are set in "before", which runs ahead of
    // AddChild and FinishLoading. Returns null if the button can't be made, so callers assert on
    // the result.
    ComponentButton* MakeButton(const char* id, const std::function<void(ComponentButton&)>& before = {})
    {
        Component* made = manager.CreateComponent(nullptr, AsciiString("ComponentButton"), AsciiString(id));
        EXPECT_NE(made, nullptr);
        if (made == nullptr || !made->GetInheritsFrom(ComponentButton::TypeInfo))
            return nullptr;
        auto* button = static_cast<ComponentButton*>(made);
        // Done before the callback, so a test that wants input off can still switch it off there
        // or later.
        button->SetInputEnabled(true);
        if (before)
            before(*button);
        manager.GetRootComponent()->AddChild(button, GameCore::HierarchyChangeReason::Detach);
        button->FinishLoading(true);
        // Hooked up last, so the log holds only what happens after the button is ready.
        Listen(*button);
        return button;
    }

    // Each delegate points at a closure stored in the fixture, so the closure must stay at the
    // same address as long as the event can call it.
    void Listen(ComponentButton& button)
    {
        states.push_back([this](Component*) { log.push_back("pressed"); });
        button.GetOnStatePressedEvent().AddDelegate(
            ComponentButton::StateEvent::DelegateType(&states.back(), &StateClosure::operator()));
        states.push_back([this](Component*) { log.push_back("released"); });
        button.GetOnStateReleasedEvent().AddDelegate(
            ComponentButton::StateEvent::DelegateType(&states.back(), &StateClosure::operator()));
        presses.push_back([this](Component*, bool&) { log.push_back("click"); });
        button.GetOnButtonPressedEvent().AddDelegate(
            ComponentButton::ButtonPressedEvent::DelegateType(&presses.back(), &PressClosure::operator()));
    }

    // One step of a touch: d(own), o(ut), i(n), u(p inside), x (up outside).
    bool Step(ComponentButton& button, char what)
    {
        // Starts as false, so a true result proves that a handler claimed the step.
        bool handled = false;
        const _Vector2<float> at(1.0f, 1.0f);
        switch (what)
        {
        case 'd': button.OnTouchDown(at, handled); break;
        case 'o': button.OnTouchMovedOutside(at, handled); break;
        case 'i': button.OnTouchMoved(at, handled); break;
        case 'u': button.OnTouchUp(at, handled); break;
        case 'x': button.OnTouchUpHeldOutside(at, handled); break;
        default: break;
        }
        return handled;
    }

    // Flushes the queue at once, so the component is really gone before a loop makes the next one
    // with the same id.
    void Delete(Component* component)
    {
        manager.DeleteComponent(component);
        GameCore::Internal::FlushEntityDeleteQueue();
    }

    // Parses a name the same way as the button does, so the tests compare codes without spelling
    // out their values.
    static unsigned int Key(const char* name)
    {
        return InputManager::ParseKey(StringHash(name, static_cast<int>(std::strlen(name))));
    }

    using StateClosure = std::function<void(Component*)>;
    using PressClosure = std::function<void(Component*, bool&)>;
    using ClickClosure = std::function<void(ComponentButton*)>;
    // Deques rather than vectors: push_back on a deque leaves existing elements where they are,
    // and the delegates hold pointers to them. A vector could move them as it grows.
    std::deque<StateClosure> states;
    std::deque<PressClosure> presses;
    std::deque<ClickClosure> clicked;
};

// Each case is a string of Step letters. In "doiu" the press takes the focus, moving out releases
// the look, moving in presses again because the focus was kept, and the last step releases and
// clicks once.
TEST_F(ButtonFixture, TouchSequencesGiveStateEventsAndClicksInOrder)
{
    struct Case
    {
        const char* name;
        const char* steps;
        Lines expected;
        bool focusAfter;
    };
    const Case cases[] = {
        {"tap", "du", {"pressed", "released", "manager:B", "click"}, false},
        {"out and back in", "doiu",
         {"pressed", "released", "pressed", "released", "manager:B", "click"}, false},
        {"released outside", "dox", {"pressed", "released"}, false},
        // Moving outside keeps the focus: the rest of the touch still comes to the button.
        {"held outside", "do", {"pressed", "released"}, true},
        // A release without a press on the button does not click.
        {"stray release", "u", {}, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        log.clear();
        ComponentButton* button = MakeButton("B");
        ASSERT_NE(button, nullptr);
        // Each step has to be claimed, even the stray release: a button that accepts input reports
        // it as handled though it doesn't click.
        for (const char* s = test.steps; *s; ++s)
            EXPECT_TRUE(Step(*button, *s)) << *s;
        EXPECT_EQ(log, test.expected);
        EXPECT_EQ(manager.GetFocusedComponent() == button, test.focusAfter);
        // The "held outside" case ends with the button still focused, so the focus is given up
        // before the button is deleted.
        manager.RequestComponentDropFocus(button);
        Delete(button);
    }
}

// Both steps must come back unclaimed: the press is refused before it touches look or focus, and
// the release reports just whether input is accepted.
TEST_F(ButtonFixture, AButtonWithInputOffTakesNoTouchAndNeverLooksPressed)
{
    ComponentButton* button = MakeButton("Off");
    ASSERT_NE(button, nullptr);
    // Switched off after loading, since MakeButton turns input on.
    button->SetInputEnabled(false);
    EXPECT_FALSE(Step(*button, 'd'));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FALSE(Step(*button, 'u'));
    EXPECT_EQ(log, Lines{});
    EXPECT_EQ(manager.GetFocusedComponent(), nullptr);
}

// The key handler goes straight to the click, so the log has no "pressed" or "released" lines.
TEST_F(ButtonFixture, TheBoundKeyClicksWithoutStateEventsAndRebindsAtOnce)
{
    ComponentButton* button = MakeButton("K", [](ComponentButton& b) { Set(b, "KeyName", AsciiString("Gamepad_A")); });
    ASSERT_NE(button, nullptr);
    const unsigned int gamepadA = Key("Gamepad_A");
    // Guards the checks below: if the name didn't parse, both codes would be 0 and the comparison
    // would pass without proving anything.
    ASSERT_NE(gamepadA, 0u);
    EXPECT_EQ(button->GetKeyCode(), gamepadA);
    EXPECT_TRUE(button->UsesKey(gamepadA));
    EXPECT_TRUE(button->SendKeyPressedEvent(gamepadA));
    EXPECT_EQ(log, (Lines{"manager:K", "click"}));

    // Rebound at run time to a keyboard key: the old key no longer clicks.
    log.clear();
    Set(*button, "KeyName", AsciiString("MouseButton2"));
    // A key that isn't bound is left unclaimed, so it stays free for others. The log, compared two
    // lines below, also shows that it gave no click.
    EXPECT_FALSE(button->SendKeyPressedEvent(gamepadA));
    EXPECT_TRUE(button->SendKeyPressedEvent(Key("MouseButton2")));
    EXPECT_EQ(log, (Lines{"manager:K", "click"}));

    // A name that names no key binds nothing, and an empty one unbinds.
    Set(*button, "KeyName", AsciiString("NoSuchKey"));
    EXPECT_EQ(button->GetKeyCode(), 0u);
    // The stored code is 0 as well, so equality alone would say yes; UsesKey has to rule out 0
    // first.
    EXPECT_FALSE(button->UsesKey(0));
    Set(*button, "KeyName", AsciiString());
    EXPECT_EQ(button->GetKeyCode(), 0u);
}

// Does by hand what MakeButton does, so that the key code can be read between setting the name and
// finishing the load.
TEST_F(ButtonFixture, AKeyNameSetBeforeLoadingTakesEffectWhenLoadingFinishes)
{
    Component* made = manager.CreateComponent(nullptr, AsciiString("ComponentButton"), AsciiString("Late"));
    ASSERT_NE(made, nullptr);
    auto* button = static_cast<ComponentButton*>(made);
    Set(*button, "KeyName", AsciiString("Gamepad_A"));
    // The property already holds the name, but changes aren't parsed until loading has finished.
    EXPECT_EQ(button->GetKeyCode(), 0u);
    manager.GetRootComponent()->AddChild(button, GameCore::HierarchyChangeReason::Detach);
    button->FinishLoading(true);
    EXPECT_EQ(button->GetKeyCode(), Key("Gamepad_A"));
}

// The animations are added without content, as it is their presence that decides whether the
// colour is set.
TEST_F(ButtonFixture, EachDirectionRecoloursUnlessItHasItsAnimation)
{
    const Colour normal(0xFF102030u);
    const Colour pressed(0xFF405060u);
    struct Case
    {
        const char* name;
        bool pressAnimation;
        bool releaseAnimation;
    };
    const Case cases[] = {{"neither", false, false}, {"press only", true, false}, {"both", true, true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ComponentButton* button = MakeButton("Look", [&](ComponentButton& b) {
            Set(b, "NormalStateColour", normal);
            Set(b, "PressedStateColour", pressed);
            if (test.pressAnimation)
                b.AddAnimation(Component::AnimationName("ButtonPressed"), 0, AsciiString());
            if (test.releaseAnimation)
                b.AddAnimation(Component::AnimationName("ButtonReleased"), 0, AsciiString());
        });
        ASSERT_NE(button, nullptr);
        // Differs from both state colours, so finding it unchanged means that the button was not
        // recoloured.
        const Colour start(0xFF000000u);
        button->SetColour(start);
        // Called directly rather than by touch, so focus and input settings play no part in the
        // result.
        button->SetStatePressed();
        EXPECT_EQ(button->GetColour().PlatformColour(),
                  (test.pressAnimation ? start : pressed).PlatformColour());
        // Reset between the two directions, so a colour left over from the press can't pass for
        // the result of the release.
        button->SetColour(start);
        button->SetStateReleased();
        EXPECT_EQ(button->GetColour().PlatformColour(),
                  (test.releaseAnimation ? start : normal).PlatformColour());
        Delete(button);
    }
}

// Reads the property rather than the drawn colour, so no press is needed.
TEST_F(ButtonFixture, TheDefaultPressedColourIsHalvedWhite)
{
    ComponentButton* button = MakeButton("Default");
    ASSERT_NE(button, nullptr);
    const UIPropertyMapEntry<Colour>* entry =
        button->GetPropertyMap().GetProperty<Colour>(AsciiString("PressedStateColour"));
    ASSERT_NE(entry, nullptr);
    // Half of 255 is 127.5, and cutting it gives 0x7F where rounding up would give 0x80. Alpha
    // stays at 0xFF.
    EXPECT_EQ(entry->GetValue().PlatformColour(), 0xFF7F7F7Fu);
}

// Checks the adoption through the manager's normal creation path, with the button as parent, so
// OnChildAdded runs as it does for other children.
TEST_F(ButtonFixture, TheFirstCaptionChildIsAdoptedAndFollowsTheButtonsSize)
{
    ComponentButton* button = MakeButton("Captioned");
    ASSERT_NE(button, nullptr);
    button->SetSize(_Vector2<float>(120.0f, 40.0f));
    // Written in capitals to show that the id is matched without regard to letter case.
    Component* first = manager.CreateComponent(button, AsciiString("ComponentText"), AsciiString("BTNTEXT"));
    ASSERT_NE(first, nullptr);
    // A text child whose id merely begins like the caption's must not take its place.
    Component* second = manager.CreateComponent(button, AsciiString("ComponentText"), AsciiString("btnText2"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(button->GetTextChild(), first);
    auto* caption = static_cast<ComponentText*>(first);
    EXPECT_FALSE(caption->GetCanDelete());
    EXPECT_FALSE(caption->GetCanRename());
    EXPECT_EQ(caption->GetPosition().x, 0.0f);
    // The button had its size before the caption came, so this shows that adoption itself brings
    // the width over.
    EXPECT_EQ(caption->GetWidth(), 120.0f);
    // A resize after adoption has to reach the caption with no further call, which a value copied
    // once would fail.
    button->SetSize(_Vector2<float>(200.0f, 60.0f));
    EXPECT_EQ(caption->GetWidth(), 200.0f);
    EXPECT_EQ(caption->GetHeight(), 60.0f);
    // The caption's style properties become the button's.
    EXPECT_TRUE(button->IsPropertyIncludedInStyle(AsciiString("fontSize")));
}
} // namespace
