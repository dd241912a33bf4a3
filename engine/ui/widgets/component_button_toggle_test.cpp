/*
 * Plays touches on toggles and radios and checks the logged events, the checked states and the
 * choices of the radio groups. Make builds a component, lets the test set properties, attaches the
 * logging closures and then adds it to the root and finishes loading, so that load events reach
 * the log too. Steps plays touches, Frame runs one manager update, in which children and groups
 * catch up, and Delete removes a component at once. The events point at closures held by the
 * fixture, so these must stay where they are while a toggle can still fire.
 */
#include "engine/ui/widgets/component_button_toggle.h"

#include "engine/core/registered_var.h"
#include "engine/core/timing.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <type_traits>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using Lines = std::vector<std::string>;

// A registered variable backed by one bool that the getters convert. The value is public so that a
// test can change it after registration.
class BoolVar : public IRegisteredVarNode
{
public:
    explicit BoolVar(bool value) : m_value(value) {}
    int GetType() const override { return TypeBool; }
    int GetS32() const override { return m_value ? 1 : 0; }
    unsigned GetU32() const override { return m_value ? 1u : 0u; }
    float GetFloat() const override { return m_value ? 1.0f : 0.0f; }
    AsciiString GetString() const override { return AsciiString(m_value ? "true" : "false"); }
    bool GetBool() const override { return m_value; }
    bool m_value;
};

// Toggles and radios under the root, with both state children, driven through their touch
// handlers; every toggle event goes into one log as "<id> <event>".
class ToggleFixture : public WidgetTest::WidgetFixture
{
protected:
    // The type_identity_t keeps "before" out of template deduction, so a plain lambda converts to
    // the std::function and T comes from the default or from the explicit argument.
    template <typename T = ComponentButtonToggle>
    T* Make(const char* type, const char* id, const std::type_identity_t<std::function<void(T&)>>& before = {},
            bool children = true)
    {
        // Created without a parent, so its properties, children and listeners are in place before
        // it joins the tree and finishes loading.
        Component* made = manager.CreateComponent(nullptr, AsciiString(type), AsciiString(id));
        // Make returns a value, so it cannot use ASSERT_NE, which returns void. It gives back null
        // for a failed creation or a wrong type, and the tests assert on the result.
        EXPECT_NE(made, nullptr);
        if (made == nullptr || !made->GetInheritsFrom(T::TypeInfo))
            return nullptr;
        T* toggle = static_cast<T*>(made);
        toggle->SetInputEnabled(true);
        if (children)
        {
            // InitCachedPointers looks for this property on the toggle when loading finishes, so
            // it is set beforehand.
            toggle->GetPropertyMap().template SetProperty<bool>(AsciiString("drawNinePatch"), false);
            // The ids of both children must match the paths that InitCachedPointers looks up.
            manager.CreateComponent(toggle, AsciiString("ComponentQuad"), AsciiString("enabledTexture"));
            manager.CreateComponent(toggle, AsciiString("ComponentQuad"), AsciiString("disabledTexture"));
        }
        if (before)
            before(*toggle);
        // Attached before FinishLoading, so the load notice is logged. Tests that are about taps
        // clear the log after Make.
        Listen(*toggle);
        manager.GetRootComponent()->AddChild(toggle, GameCore::HierarchyChangeReason::Detach);
        toggle->FinishLoading(true);
        return toggle;
    }
    // Sets the group and the default mark before loading finishes, so the radio never loads with
    // the constructor's group 0 in place of the one asked for.
    ComponentButtonRadio* Radio(const char* id, int group, bool isDefault = false)
    {
        return Make<ComponentButtonRadio>("ComponentButtonRadio", id, [&](ComponentButtonRadio& r) {
            Set(r, "groupId", group);
            Set(r, "isDefault", isDefault);
        });
    }

    void Listen(ComponentButtonToggle& toggle)
    {
        // Copied into the closures, so a log line does not depend on reading the component when
        // the event fires.
        const std::string id = toggle.GetId()._GetPtr();
        checks.push_back([this, id](bool& v) { log.push_back(id + " check " + (v ? "1" : "0")); });
        toggle.GetOnCheckChangedEvent().AddDelegate(
            ComponentButtonToggle::CheckChangedEvent::DelegateType(&checks.back(), &CheckClosure::operator()));
        // Logs the previous value, not the new one: a change from 0 to 1 gives "check 1" followed
        // by "checkEx was 0".
        checksEx.push_back([this, id](ComponentButtonToggle&, bool previous, bool&) {
            log.push_back(id + " checkEx was " + (previous ? "1" : "0"));
        });
        toggle.GetOnCheckChangedEventEx().AddDelegate(
            ComponentButtonToggle::CheckChangedExEvent::DelegateType(&checksEx.back(), &CheckExClosure::operator()));
        // The on and off closures share one container, so each delegate must take back() before
        // the next push.
        toggles.push_back([this, id](ComponentButtonToggle*) { log.push_back(id + " on"); });
        toggle.GetOnToggleOnEvent().AddDelegate(
            ComponentButtonToggle::ToggleEvent::DelegateType(&toggles.back(), &ToggleClosure::operator()));
        toggles.push_back([this, id](ComponentButtonToggle*) { log.push_back(id + " off"); });
        toggle.GetOnToggleOffEvent().AddDelegate(
            ComponentButtonToggle::ToggleEvent::DelegateType(&toggles.back(), &ToggleClosure::operator()));
    }

    // d(own), o(ut), u(p inside); a tap is "du".
    void Steps(ComponentButtonToggle& toggle, const char* steps)
    {
        const _Vector2<float> at(1.0f, 1.0f);
        for (const char* s = steps; *s; ++s)
        {
            // Starts false for every step, so no handler sees the answer of the one before. The
            // letter 'i' is a move inside, and a letter not listed is skipped.
            bool handled = false;
            if (*s == 'd')
                toggle.OnTouchDown(at, handled);
            else if (*s == 'o')
                toggle.OnTouchMovedOutside(at, handled);
            else if (*s == 'i')
                toggle.OnTouchMoved(at, handled);
            else if (*s == 'u')
                toggle.OnTouchUp(at, handled);
        }
    }

    void Frame()
    {
        // The clock is advanced before the manager, whose step is a fixed 0.016 however long the
        // test really takes.
        Timing::Update();
        manager.Update(0.016f);
    }

    // One digit per toggle in the order given: {a, b, c} with just b checked gives "010".
    static std::string States(std::initializer_list<const ComponentButtonToggle*> toggles)
    {
        std::string out;
        for (const ComponentButtonToggle* t : toggles)
            out += t->GetChecked() ? '1' : '0';
        return out;
    }

    // Deletion goes through a queue. Flushing it here completes the removal, so the next line of a
    // test can check what the group did, and the pointer passed in must not be used afterwards.
    void Delete(Component* component)
    {
        manager.DeleteComponent(component);
        GameCore::Internal::FlushEntityDeleteQueue();
    }

    using CheckClosure = std::function<void(bool&)>;
    using CheckExClosure = std::function<void(ComponentButtonToggle&, bool, bool&)>;
    using ToggleClosure = std::function<void(ComponentButtonToggle*)>;
    // Deques because the delegates keep the address of a closure: push_back on a deque leaves
    // existing elements in place, while a growing vector would move them and leave the delegates
    // dangling.
    std::deque<CheckClosure> checks;
    std::deque<CheckExClosure> checksEx;
    std::deque<ToggleClosure> toggles;
};

TEST_F(ToggleFixture, ATapFlipsAndAnnouncesOnceWhileMovingOutCancels)
{
    ComponentButtonToggle* toggle = Make("ComponentButtonToggle", "T");
    ASSERT_NE(toggle, nullptr);
    // Drops the "T off" that loading has just logged.
    log.clear();
    Steps(*toggle, "du");
    EXPECT_EQ(log, (Lines{"T check 1", "T checkEx was 0", "T on"}));
    // The children follow at the update.
    Frame();
    EXPECT_TRUE(toggle->GetEnabledChild()->GetEnabledEntry()->GetValue());
    EXPECT_FALSE(toggle->GetDisabledChild()->GetEnabledEntry()->GetValue());
    log.clear();
    Steps(*toggle, "du");
    EXPECT_EQ(log, (Lines{"T check 0", "T checkEx was 1", "T off"}));

    // Out and back in: the press is gone for good and the release changes nothing.
    log.clear();
    Steps(*toggle, "doiu");
    EXPECT_EQ(log, Lines{});
    EXPECT_FALSE(toggle->GetChecked());
}

TEST_F(ToggleFixture, LoadingAnnouncesOnlyTheInitialState)
{
    RegisteredVarManager::GetInstance()->RegisterVar(AsciiString("toggleTestVar"),
                                                     SmartPtr<IRegisteredVarNode>(new BoolVar(true)));
    struct Case
    {
        const char* name;
        std::function<void(ComponentButtonToggle&)> before;
        Lines expected;
    };
    // No case expects a "check" line, since loading skips the change sequence. The unknown
    // variable leaves "checked" at its default of false, which is still announced, as "L off".
    const Case cases[] = {
        {"checked in the data", [](ComponentButtonToggle& t) { Set(t, "checked", true); }, {"L on"}},
        {"from a registered variable",
         [](ComponentButtonToggle& t) {
             t.GetPropertyMap().SetProperty<AsciiString>(AsciiString("initStateVar"), AsciiString("toggleTestVar"));
         },
         {"L on"}},
        {"no load event", [](ComponentButtonToggle& t) { Set(t, "fireToggleEventOnLoad", false); }, {}},
        {"unknown variable",
         [](ComponentButtonToggle& t) {
             t.GetPropertyMap().SetProperty<AsciiString>(AsciiString("initStateVar"), AsciiString("noSuchVar"));
         },
         {"L off"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        log.clear();
        ComponentButtonToggle* toggle = Make("ComponentButtonToggle", "L", test.before);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(log, test.expected);
        // Each case builds its own "L", so the earlier one is removed first.
        Delete(toggle);
    }
}

TEST_F(ToggleFixture, ReEnablingReadsTheRegisteredVariableAgain)
{
    // The raw pointer is kept to change the value later; the SmartPtr handed to the manager keeps
    // the object alive.
    auto* var = new BoolVar(false);
    RegisteredVarManager::GetInstance()->RegisterVar(AsciiString("toggleTestVar2"), SmartPtr<IRegisteredVarNode>(var));
    ComponentButtonToggle* toggle = Make("ComponentButtonToggle", "V", [](ComponentButtonToggle& t) {
        t.GetPropertyMap().SetProperty<AsciiString>(AsciiString("initStateVar"), AsciiString("toggleTestVar2"));
    });
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->GetChecked());
    toggle->SetEnabled(false);
    // Changed while the toggle is disabled. The toggle does not watch the variable, so it is the
    // re-enabling that picks up the new value.
    var->m_value = true;
    toggle->SetEnabled(true);
    EXPECT_TRUE(toggle->GetChecked());
}

TEST_F(ToggleFixture, AToggleMissingItsPartsStillWorks)
{
    // Made without the children and without setting "drawNinePatch", so loading takes the paths
    // that report and skip, and the tap and update below run with null child pointers.
    ComponentButtonToggle* toggle = Make("ComponentButtonToggle", "Bare", {}, false);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->GetEnabledChild(), nullptr);
    log.clear();
    Steps(*toggle, "du");
    Frame();
    EXPECT_TRUE(toggle->GetChecked());
    EXPECT_EQ(log.back(), "Bare on");
}

TEST_F(ToggleFixture, RadiosInOneGroupKeepOneCheckedAndTheChoiceIgnoresItsOwnTap)
{
    ComponentButtonRadio* a = Radio("A", 5);
    ComponentButtonRadio* b = Radio("B", 5);
    ComponentButtonRadio* c = Radio("C", 5);
    ASSERT_TRUE(a && b && c);
    // None of the three is marked as default, and after the update the first one is the choice.
    Frame();
    EXPECT_EQ(States({a, b, c}), "100");
    log.clear();
    Steps(*b, "du");
    EXPECT_EQ(States({a, b, c}), "010");
    // B finishes its three events before A is unchecked, because the radio runs the toggle's
    // change handling before it tells its group.
    EXPECT_EQ(log, (Lines{"B check 1", "B checkEx was 0", "B on", "A check 0", "A checkEx was 1", "A off"}));
    log.clear();
    Steps(*b, "du");
    EXPECT_EQ(States({a, b, c}), "010");
    // The second tap on B stops in the radio's FlipByTap, so "checked" is never set and no event
    // can fire.
    EXPECT_EQ(log, Lines{});
}

TEST_F(ToggleFixture, GroupsBelongToTheManagerAndRadiosLeaveThem)
{
    // Radios under two different parents share group 3.
    Component* otherScreen =
        manager.CreateComponent(manager.GetRootComponent(), AsciiString("Component"), AsciiString("Other"));
    ComponentButtonRadio* a = Radio("A", 3, true);
    ComponentButtonRadio* b = Make<ComponentButtonRadio>("ComponentButtonRadio", "B", [](ComponentButtonRadio& r) {
        Set(r, "groupId", 3);
    });
    ASSERT_TRUE(a && b && otherScreen);
    // Moved under another parent after loading; the group goes by its number and not by the place
    // in the tree.
    otherScreen->AddChild(b, GameCore::HierarchyChangeReason::Detach);
    Frame();
    EXPECT_EQ(a->GetRadioGroup(), b->GetRadioGroup());
    EXPECT_EQ(States({a, b}), "10");

    // Group -1 is no group: the radio is a plain toggle.
    ComponentButtonRadio* loose = Radio("Loose", -1);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->GetRadioGroup(), nullptr);
    Steps(*loose, "du");
    // The second tap turns it off again, which a radio that is its group's choice would refuse.
    Steps(*loose, "du");
    EXPECT_FALSE(loose->GetChecked());

    // 2 to -1 at run time: out of group 2, and its checks leave group 2 alone.
    ComponentButtonRadio* c = Radio("C", 2);
    ComponentButtonRadio* d = Radio("D", 2);
    Frame();
    ASSERT_EQ(States({c, d}), "10");
    // The radio has finished loading, so the property change updates its group at once and the
    // next check needs no frame.
    Set(*d, "groupId", -1);
    EXPECT_EQ(d->GetRadioGroup(), nullptr);
    Set(*d, "checked", true);
    Frame();
    // Both stay checked: D's check no longer reaches group 2, so C keeps its place as the choice
    // there.
    EXPECT_EQ(States({c, d}), "11");
}

TEST_F(ToggleFixture, DestroyingAMemberKeepsTheChoiceUnlessItHeldIt)
{
    ComponentButtonRadio* a = Radio("A", 8);
    // Two members carry the default mark. B joined before C, and it is B that the group selects.
    ComponentButtonRadio* b = Radio("B", 8, true);
    ComponentButtonRadio* c = Radio("C", 8, true);
    ComponentButtonRadio* d = Radio("D", 8);
    Frame();
    ASSERT_EQ(States({a, b, c, d}), "0100");
    // Taken before B is deleted, since the group is examined afterwards while other members still
    // hold it.
    UserInterfaceManager::RadioButtonGroup* group = b->GetRadioGroup();
    ASSERT_NE(group, nullptr);

    // The selected default goes: the next marked member becomes default and is selected at once.
    Delete(b);
    EXPECT_EQ(group->GetDefaultMember(), c);
    EXPECT_EQ(group->GetCurrentlySelectedMember(), c);
    EXPECT_EQ(States({a, c, d}), "010");

    // A bystander goes: default and choice stay, and the next update changes nothing.
    Steps(*d, "du");
    // The choice is now D while the default remains C, so the checks below can tell the two apart.
    ASSERT_EQ(States({a, c, d}), "001");
    Delete(a);
    EXPECT_EQ(group->GetDefaultMember(), c);
    EXPECT_EQ(group->GetCurrentlySelectedMember(), d);
    // A group that wrongly fell back to its default at the update would show "10" here.
    Frame();
    EXPECT_EQ(States({c, d}), "01");
}
} // namespace
