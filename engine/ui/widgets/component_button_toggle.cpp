/*
 * Handles touches, change events and loading for a check box and for a radio button built on it. A
 * touch reaches the handlers, which show the press by colour or animation, and a release inside
 * flips "checked". The property change, not the touch, raises the events, so once loading has
 * finished a tap, a call from code and a registered variable share one path. Loading itself stays
 * off that path and raises at most one on or off event at its end. The two state children are
 * brought in line with "checked" at load and at updates. The radio adds group membership and lets
 * its group react after its own events.
 */
#include "engine/ui/widgets/component_button_toggle.h"

#include "engine/core/registered_var.h"
#include "engine/platform/platform_log.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_button.h"

#include <string>

namespace Plinth
{
namespace
{
const AsciiString& TogglePressedAnimation()
{
    static const AsciiString s_name("ButtonPressed");
    return s_name;
}
const AsciiString& ToggleReleasedAnimation()
{
    static const AsciiString s_name("ButtonReleased");
    return s_name;
}
const AsciiString& InitStateVarName()
{
    static const AsciiString s_name("initStateVar");
    return s_name;
}

// Powers of two, so the reported parts add up in one mask: a toggle without either child ends with
// 1 | 2 = 3.
enum MissingPart : int
{
    MissingEnabledChild = 1,
    MissingDisabledChild = 2,
    MissingNinePatch = 4,
};

// The child takes the toggle's value and from then on mirrors it; a child without the property
// is left alone.
template <typename T>
void AliasToggleChildTo(Component& child, Component& toggle, const char* name)
{
    // The toggle may lack the property as well, as can happen with "drawNinePatch"; there is then
    // no entry to mirror and the child keeps its own value.
    UIPropertyMapEntry<T>* own = toggle.GetPropertyMap().GetProperty<T>(AsciiString(name));
    if (own != nullptr && child.GetPropertyMap().GetProperty<T>(AsciiString(name)) != nullptr)
        child.AliasProperty<T>(&toggle, own);
}
} // namespace

UIComponentTypeInfo ComponentButtonToggle::TypeInfo("ComponentButtonToggle", GenerateCustomTypeId(), 1,
                                                    &ComponentButtonToggle::GetContracts, &ComponentVisual::TypeInfo,
                                                    new GameCore::Entities::EntityBuilder<ComponentButtonToggle>(
                                                        "ComponentButtonToggle"));

void ComponentButtonToggle::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentVisual::GetContracts(sets);
}

ComponentButtonToggle::ComponentButtonToggle()
{
    static const Colour s_pressed = ButtonLook::HalvedWhite();
    m_checked.Init(this, UIPropertyMapEntryGeneric::Name("checked"), false);
    m_normalStateColour.Init(this, UIPropertyMapEntryGeneric::Name("NormalStateColour"), Colour::White);
    m_pressedStateColour.Init(this, UIPropertyMapEntryGeneric::Name("PressedStateColour"), s_pressed);
    m_fireToggleEventOnLoad.Init(this, UIPropertyMapEntryGeneric::Name("fireToggleEventOnLoad"), true);
    AddEvent(UIEventName("OnCheckChangedEvent"), &m_onCheckChanged);
    AddEvent(UIEventName("OnCheckChangedEventEx"), &m_onCheckChangedEx);
    AddEvent(UIEventName("OnToggleOn"), &m_onToggleOn);
    AddEvent(UIEventName("OnToggleOff"), &m_onToggleOff);
    GetOnTouchDownEvent().AddDelegate(TouchEvent::DelegateType(this, &ComponentButtonToggle::TouchDownHandler));
    GetOnTouchUpEvent().AddDelegate(TouchEvent::DelegateType(this, &ComponentButtonToggle::TouchUpHandler));
    GetOnTouchUpHeldOutsideEvent().AddDelegate(
        TouchEvent::DelegateType(this, &ComponentButtonToggle::TouchUpOutsideHandler));
    GetOnTouchMovedOutsideEvent().AddDelegate(
        TouchEvent::DelegateType(this, &ComponentButtonToggle::TouchMovedOutsideHandler));
    GetOnFocusLostEvent().AddDelegate(ComponentEvent::DelegateType(this, &ComponentButtonToggle::FocusLostHandler));
}

ComponentButtonToggle::~ComponentButtonToggle() = default;

// The two colours are matched by the names given to Init in the constructor, so a rename there
// must be repeated here or the colour drops out of this list.
bool ComponentButtonToggle::IsPropertyIncludedInStyle(const AsciiString& name) const
{
    return ComponentVisual::IsPropertyIncludedInStyle(name) || name.EqualsI(AsciiString("NormalStateColour")) ||
           name.EqualsI(AsciiString("PressedStateColour"));
}

// --- The look ------------------------------------------------------------------------------------

void ComponentButtonToggle::SetStatePressed()
{
    // A repeated press must not play the animation or set the colour a second time.
    if (m_pressed)
        return;
    // An animation takes precedence: where the toggle has one, the colour property is not applied
    // for this state.
    if (HasAnimation(TogglePressedAnimation()))
        PlayAnimation(TogglePressedAnimation(), true);
    else
        SetColour(m_pressedStateColour.GetValue());
    m_pressed = true;
}

void ComponentButtonToggle::SetStateReleased()
{
    if (!m_pressed)
        return;
    // Cleared before the look changes, so that a nested call made meanwhile returns at the guard
    // above.
    m_pressed = false;
    if (HasAnimation(ToggleReleasedAnimation()))
        PlayAnimation(ToggleReleasedAnimation(), true);
    else
        SetColour(m_normalStateColour.GetValue());
}

// Enables the child that shows the current state and disables the other. With "checked" true, an
// enabled "disabledTexture" compares equal to it and is switched off. The comparisons matter
// because this runs at every update: SetEnabled is called just when a child is out of step. Either
// child may be missing.
void ComponentButtonToggle::UpdateCurrentToggleChild()
{
    const bool checked = m_checked.GetValue();
    if (m_enabledChild != nullptr && m_enabledChild->GetEnabledEntry()->GetValue() != checked)
        m_enabledChild->SetEnabled(checked);
    if (m_disabledChild != nullptr && m_disabledChild->GetEnabledEntry()->GetValue() == checked)
        m_disabledChild->SetEnabled(!checked);
}

// --- Input ---------------------------------------------------------------------------------------

bool ComponentButtonToggle::AcceptsInput() const
{
    return IsEnabled() && GetInputEnabledEntry()->GetValue();
}

void ComponentButtonToggle::TouchDownHandler(Component*, const _Vector2<float>&, bool& handled)
{
    if (!AcceptsInput())
    {
        handled = false;
        return;
    }
    SetStatePressed();
    // TouchUpHandler flips only while the toggle still has focus, so losing it between down and up
    // cancels the tap.
    RequestFocus();
    handled = true;
}

void ComponentButtonToggle::TouchUpHandler(Component*, const _Vector2<float>&, bool& handled)
{
    // Asked again at the release, so a toggle disabled while it is held down does not flip.
    const bool accepts = AcceptsInput();
    if (m_pressed && accepts)
    {
        // The press and the focus are given up before the flip, so the change handlers run with
        // IsPressed() already false.
        SetStateReleased();
        if (HasFocus())
        {
            DropFocus();
            FlipByTap();
        }
        handled = true;
        return;
    }
    m_pressed = false;
    // Reached without a press too, for instance after a drag out and back in. Nothing flips, yet
    // the release is still reported as handled if the toggle accepts input.
    handled = accepts;
}

// A release outside ends the press and the focus without a flip, and is reported as handled
// whether or not input is accepted.
void ComponentButtonToggle::TouchUpOutsideHandler(Component*, const _Vector2<float>&, bool& handled)
{
    SetStateReleased();
    DropFocus();
    handled = true;
}

// Leaving the toggle ends the press at once. Coming back does not start it again, so a later
// release inside finds m_pressed false and flips nothing.
void ComponentButtonToggle::TouchMovedOutsideHandler(Component*, const _Vector2<float>&, bool& handled)
{
    SetStateReleased();
    handled = true;
}

void ComponentButtonToggle::FocusLostHandler(Component*, bool& handled)
{
    SetStateReleased();
    handled = true;
}

// Sets the property and no more; the events follow from OnPropertyChanged.
void ComponentButtonToggle::FlipByTap()
{
    m_checked.SetValue(!m_checked.GetValue());
}

// --- Changes and loading -------------------------------------------------------------------------

void ComponentButtonToggle::RunChangeSequence()
{
    // Read once, so a handler that sets "checked" again starts a nested run while this one goes on
    // with the state it began with.
    const bool checked = m_checked.GetValue();
    bool value = checked;
    m_onCheckChanged.Raise(value);
    // The previous value is derived rather than stored: a bool that is now true was false, so a
    // change to true passes false. The last argument carries whatever the first event's handlers
    // left in it.
    m_onCheckChangedEx.Raise(*this, !checked, value);
    // A handler that rewrote the value vetoes the announcement; "checked" keeps what started it.
    if (value != checked)
        return;
    if (checked)
        m_onToggleOn.Raise(this);
    else
        m_onToggleOff.Raise(this);
}

void ComponentButtonToggle::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    // Values set while the data is loading stop here and raise nothing; OnFinishedLoading
    // announces the result.
    if (entry == nullptr || !GetFinishedLoading())
        return;
    // Becoming enabled rereads the registered variable, so a change made to it while the toggle
    // was disabled takes effect then, with the change events. Becoming disabled reads nothing.
    if (entry == m_checked.GetEntry())
        RunChangeSequence();
    else if (entry == GetEnabledEntry() && GetEnabledEntry()->GetValue())
        ReadInitStateVar();
}

void ComponentButtonToggle::ReadInitStateVar()
{
    // The property is optional and the constructor does not create it, so it is looked up by name.
    // Without it, or with an empty name, "checked" stays as it is.
    const UIPropertyMapEntry<AsciiString>* name = GetPropertyMap().GetProperty<AsciiString>(InitStateVarName());
    if (name == nullptr || name->GetValue().IsEmpty())
        return;
    RegisteredVarReader reader(name->GetValue());
    // A name that yields no variable also leaves "checked" alone. SetValue is used here so that
    // the change is announced, unlike the silent set at load.
    if (reader.TryGetVar())
        m_checked.SetValue(reader.ToBool());
}

void ComponentButtonToggle::ReportMissingOnce(int what, const char* name)
{
    // With the enabled child missing, the first call finds 0 & 1 = 0, logs and leaves the mask at
    // 1; the next finds 1 & 1 and returns. InitCachedPointers can thus run again without repeating
    // itself in the log.
    if ((m_reportedMissing & what) != 0)
        return;
    m_reportedMissing |= what;
    PlatformLog((std::string("ComponentButtonToggle \"") + GetId()._GetPtr() + "\": no " + name +
                 "; that part is skipped")
                    .c_str());
}

void ComponentButtonToggle::InitCachedPointers()
{
    const bool hasNinePatch = GetPropertyMap().GetProperty<bool>(AsciiString("drawNinePatch")) != nullptr;
    // Finds a child unless it is already cached, then ties its size and drawing flags to the
    // toggle's. A child that is still missing is reported and its pointer stays null, which the
    // users of the pointer check for.
    const auto link = [&](Component*& pointer, const char* path, int missing) {
        if (pointer == nullptr)
            pointer = GetComponent(AsciiString(path));
        if (pointer == nullptr)
        {
            ReportMissingOnce(missing, path);
            return;
        }
        AliasToggleChildTo<float>(*pointer, *this, "width");
        AliasToggleChildTo<float>(*pointer, *this, "height");
        if (hasNinePatch)
            AliasToggleChildTo<bool>(*pointer, *this, "drawNinePatch");
        AliasToggleChildTo<bool>(*pointer, *this, "originFromCenter");
    };
    link(m_enabledChild, "enabledTexture", MissingEnabledChild);
    link(m_disabledChild, "disabledTexture", MissingDisabledChild);
    if (!hasNinePatch)
        ReportMissingOnce(MissingNinePatch, "\"drawNinePatch\" property");
    // Sets the children for the loaded state now instead of at the first update.
    UpdateCurrentToggleChild();
}

void ComponentButtonToggle::OnFinishedLoading()
{
    ComponentVisual::OnFinishedLoading();
    InitCachedPointers();
    // Loading has finished, so a value read here would run the change sequence: the load notice
    // below is the only one the initial state gets.
    const UIPropertyMapEntry<AsciiString>* name = GetPropertyMap().GetProperty<AsciiString>(InitStateVarName());
    if (name != nullptr && !name->GetValue().IsEmpty())
    {
        RegisteredVarReader reader(name->GetValue());
        if (reader.TryGetVar())
            m_checked->SetValueSilently(reader.ToBool());
        // InitCachedPointers matched the children to the loaded value, which the variable may just
        // have replaced.
        UpdateCurrentToggleChild();
    }
    // An unchecked toggle is announced as well, by the off event. The two check-changed events are
    // not raised for loading.
    if (m_fireToggleEventOnLoad.GetValue())
    {
        if (m_checked.GetValue())
            m_onToggleOn.Raise(this);
        else
            m_onToggleOff.Raise(this);
    }
}

void ComponentButtonToggle::Update(float dt)
{
    ComponentVisual::Update(dt);
    // A change of "checked" does not touch the children itself; they follow here, at the next
    // update.
    UpdateCurrentToggleChild();
}

// --- The radio button ----------------------------------------------------------------------------

UIComponentTypeInfo ComponentButtonRadio::TypeInfo("ComponentButtonRadio", GenerateCustomTypeId(), 1,
                                                   &ComponentButtonRadio::GetContracts,
                                                   &ComponentButtonToggle::TypeInfo,
                                                   new GameCore::Entities::EntityBuilder<ComponentButtonRadio>(
                                                       "ComponentButtonRadio"));

void ComponentButtonRadio::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentButtonToggle::GetContracts(sets);
}

ComponentButtonRadio::ComponentButtonRadio()
{
    // The default of 0 is not negative, so a radio whose data names no group still belongs to one.
    m_groupId.Init(this, UIPropertyMapEntryGeneric::Name("groupId"), 0);
    m_isDefault.Init(this, UIPropertyMapEntryGeneric::Name("isDefault"), false);
}

ComponentButtonRadio::~ComponentButtonRadio()
{
    // Leaves while it still answers as a radio; the member base forgets a group the manager's
    // shutdown is taking down.
    if (UserInterfaceManager::GetCurrent() != nullptr)
        LeaveGroup();
}

void ComponentButtonRadio::PostCreate()
{
    ComponentButtonToggle::PostCreate();
    UpdateGroup();
}

void ComponentButtonRadio::OnFinishedLoading()
{
    // The toggle's part goes first, so the initial state is read and announced before the group is
    // brought up to date.
    ComponentButtonToggle::OnFinishedLoading();
    UpdateGroup();
}

void ComponentButtonRadio::Update(float dt)
{
    ComponentButtonToggle::Update(dt);
    UpdateGroup();
}

void ComponentButtonRadio::FlipByTap()
{
    // The group's choice cannot be tapped off; without this the set-back would announce an off and
    // an on for a radio that never changed.
    if (GetChecked() && GetRadioGroup() != nullptr && GetRadioGroup()->GetCurrentlySelectedMember() == this)
        return;
    // Reached by an unchecked radio, by one in no group, which can therefore be tapped off again,
    // and by one that is not its group's choice.
    ComponentButtonToggle::FlipByTap();
}

void ComponentButtonRadio::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    // The radio's own events are raised in here, before its group reacts below. Tapping B while A
    // is chosen therefore announces B's on before A's off.
    ComponentButtonToggle::OnPropertyChanged(entry);
    // Repeated because the base's early return ends just the base's part; without it, loading
    // values would reach the group one by one.
    if (entry == nullptr || !GetFinishedLoading())
        return;
    if (entry == m_groupId.GetEntry())
        UpdateGroup();
    else if (entry == GetCheckedEntry())
        OnCheckedChanged();
    else if (entry == m_isDefault.GetEntry())
        OnIsDefaultChanged();
}
} // namespace Plinth
