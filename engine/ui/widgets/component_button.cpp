/*
 * Turns touches, focus changes and one bound key into a button's pressed look, state events and
 * clicks, and adopts a text child as its caption. The constructor registers the events and
 * properties and hooks the button's own handlers to the touch, focus, loading and key events it
 * inherits. Touch handlers go through SetStatePressed and SetStateReleased, which share m_pressed,
 * so a repeated call changes nothing and raises nothing. A click by touch needs both the pressed
 * state and the focus when the touch ends, while the key path calls FireButtonClickedEvent
 * directly. The key code is derived from the KeyName property, first when loading finishes and
 * then on each change after that.
 */
#include "engine/ui/widgets/component_button.h"

#include "engine/core/string_hash.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/platform_log.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_text.h"

#include <cstdint>
#include <string>

namespace Plinth
{
namespace ButtonLook
{
Colour HalvedWhite()
{
    const _Vector4<float> white = Colour::White.AsVector4();
    // The cast cuts the fraction off: a channel of 255 gives 127.5 and so 127, which is 0x7F.
    const auto half = [](float channel) { return static_cast<uint32_t>(channel * 0.5f); };
    const uint32_t alpha = static_cast<uint32_t>(white.w);
    // Packed with alpha in the top byte, then red, green and blue, so opaque white comes out as
    // 0xFF7F7F7F.
    return Colour((alpha << 24) | (half(white.x) << 16) | (half(white.y) << 8) | half(white.z));
}
} // namespace ButtonLook

namespace
{
// The name is built on the first call and shared by all buttons, so the state changes and the
// editor's list can't drift apart in spelling.
const AsciiString& PressedAnimation()
{
    static const AsciiString s_name("ButtonPressed");
    return s_name;
}
const AsciiString& ReleasedAnimation()
{
    static const AsciiString s_name("ButtonReleased");
    return s_name;
}

// The caption's names: the first child of that id (any letter case) is the button's caption.
const AsciiString& CaptionId()
{
    static const AsciiString s_id("btnText");
    return s_id;
}

// Makes the child use the button's property of that name in place of its own, so a later change on
// the button shows on the child without any copying. Both sides must have the property with
// exactly type T; if either lacks it, nothing is aliased and nothing is reported.
template <typename T>
void AliasChildTo(Component& child, Component& button, const char* name)
{
    UIPropertyMapEntry<T>* own = button.GetPropertyMap().GetProperty<T>(AsciiString(name));
    if (own != nullptr && child.GetPropertyMap().GetProperty<T>(AsciiString(name)) != nullptr)
        child.AliasProperty<T>(&button, own);
}
} // namespace

UIComponentTypeInfo ComponentButton::TypeInfo("ComponentButton", GenerateCustomTypeId(), 1,
                                              &ComponentButton::GetContracts, &ComponentWindow::TypeInfo,
                                              new GameCore::Entities::EntityBuilder<ComponentButton>(
                                                  "ComponentButton"));

void ComponentButton::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentWindow::GetContracts(sets);
}

// The property names given here are also used as plain strings elsewhere, for instance in
// IsPropertyIncludedInStyle, so a rename has to be made in both places.
ComponentButton::ComponentButton()
{
    AddEvent(UIEventName("OnButtonPressed"), &m_onButtonPressed);
    AddEvent(UIEventName("OnStatePressed"), &m_onStatePressed);
    AddEvent(UIEventName("OnStateReleased"), &m_onStateReleased);
    // Worked out once, when the first button is constructed, and reused as the default for the
    // later ones.
    static const Colour s_pressed = ButtonLook::HalvedWhite();
    m_text.Init(this, UIPropertyMapEntryGeneric::Name("text"), AsciiString());
    m_keyName.Init(this, UIPropertyMapEntryGeneric::Name("KeyName"), AsciiString());
    m_fontSize.Init(this, UIPropertyMapEntryGeneric::Name("fontSize"), 30.0f);
    m_textColour.Init(this, UIPropertyMapEntryGeneric::Name("textColour"), Colour::White);
    m_normalStateColour.Init(this, UIPropertyMapEntryGeneric::Name("NormalStateColour"), Colour::White);
    m_pressedStateColour.Init(this, UIPropertyMapEntryGeneric::Name("PressedStateColour"), s_pressed);
    m_localiseText.Init(this, UIPropertyMapEntryGeneric::Name("localiseText"), false);
    m_stringTable.Init(this, UIPropertyMapEntryGeneric::Name("stringtable"), ComponentText::s_tableNameUseParent);

    // The button listens to its own inherited events, so the routing needs to know nothing about
    // buttons.
    GetOnTouchDownEvent().AddDelegate(TouchEvent::DelegateType(this, &ComponentButton::TouchDownHandler));
    GetOnTouchUpEvent().AddDelegate(TouchEvent::DelegateType(this, &ComponentButton::TouchUpHandler));
    GetOnTouchUpHeldOutsideEvent().AddDelegate(
        TouchEvent::DelegateType(this, &ComponentButton::TouchUpOutsideHandler));
    GetOnTouchMovedOutsideEvent().AddDelegate(
        TouchEvent::DelegateType(this, &ComponentButton::TouchMovedOutsideHandler));
    GetOnTouchMovedEvent().AddDelegate(TouchEvent::DelegateType(this, &ComponentButton::TouchMovedHandler));
    GetOnFinishedLoadingEvent().AddDelegate(
        ComponentEvent::DelegateType(this, &ComponentButton::FinishedLoadingHandler));
    GetOnFocusLostEvent().AddDelegate(ComponentEvent::DelegateType(this, &ComponentButton::FocusLostHandler));
    GetKeyPressedEvent().AddDelegate(KeyPressedEvent::DelegateType(this, &ComponentButton::KeyPressedHandler));
}

ComponentButton::~ComponentButton() = default;

void ComponentButton::SetDataNameValue(const AsciiString& value)
{
    m_text.SetValue(value);
}

void ComponentButton::Update(float dt)
{
    ComponentWindow::Update(dt);
}

// With "localiseText" off, which is the default, the result is empty whatever "stringtable" holds.
AsciiString ComponentButton::GetResolvedStringTableName() const
{
    if (!m_localiseText.GetValue())
        return AsciiString();
    return ComponentText::GetResolvedStringTableName(this, m_stringTable.GetValue());
}

void ComponentButton::GetPlaceholderAnimationNames(std::vector<AsciiString>& names) const
{
    names.push_back(PressedAnimation());
    names.push_back(ReleasedAnimation());
}

bool ComponentButton::IsPropertyIncludedInStyle(const AsciiString& name) const
{
    if (ComponentWindow::IsPropertyIncludedInStyle(name) || name.EqualsI(AsciiString("fontSize")) ||
        name.EqualsI(AsciiString("textColour")) || name.EqualsI(AsciiString("NormalStateColour")) ||
        name.EqualsI(AsciiString("PressedStateColour")))
        return true;
    // Names the button doesn't list itself are passed on to the caption, so the answer can change
    // when a caption is adopted or removed.
    return m_textChild != nullptr && m_textChild->IsPropertyIncludedInStyle(name);
}

// --- The look ------------------------------------------------------------------------------------

void ComponentButton::SetStatePressed()
{
    if (m_pressed)
        return;
    // The opposite animation is stopped first, so that it doesn't go on driving the look while the
    // new one starts.
    if (HasAnimation(ReleasedAnimation()))
        StopAnimation(ReleasedAnimation(), true);
    // Each direction chooses for itself: a button with only a press animation plays it when
    // pressed and still goes back by colour when released.
    if (HasAnimation(PressedAnimation()))
        PlayAnimation(PressedAnimation(), true);
    else
        SetColour(m_pressedStateColour.GetValue());
    // The flag changes before the event is raised, so a listener that asks IsPressed sees the new
    // state.
    m_pressed = true;
    m_onStatePressed.Raise(this);
}

void ComponentButton::SetStateReleased()
{
    if (!m_pressed)
        return;
    m_pressed = false;
    if (HasAnimation(PressedAnimation()))
        StopAnimation(PressedAnimation(), true);
    if (HasAnimation(ReleasedAnimation()))
        PlayAnimation(ReleasedAnimation(), true);
    else
        SetColour(m_normalStateColour.GetValue());
    m_onStateReleased.Raise(this);
}

// Shared by touch and key clicks. The manager's listeners hear of the click before the button's
// own do.
void ComponentButton::FireButtonClickedEvent()
{
    // The manager's listeners may load screens or delete this button's screen: they run outside
    // the scene lock, like every manager announcement.
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->m_onButtonClicked.Dispatch(this);
    // What listeners write here is dropped: the touch or key handler decides on its own whether
    // the input counts as handled.
    bool handled = false;
    m_onButtonPressed.Raise(this, handled);
}

// --- Input ---------------------------------------------------------------------------------------

bool ComponentButton::AcceptsInput() const
{
    return IsEnabled() && GetInputEnabledEntry()->GetValue();
}

// A refused touch leaves look and focus alone. An accepted one also asks for the focus, which the
// move and release handlers check later.
void ComponentButton::TouchDownHandler(Component*, const _Vector2<float>&, bool& handled)
{
    if (!AcceptsInput())
    {
        handled = false;
        return;
    }
    SetStatePressed();
    RequestFocus();
    handled = true;
}

void ComponentButton::TouchUpHandler(Component*, const _Vector2<float>&, bool& handled)
{
    const bool accepts = AcceptsInput();
    // Needs a press that is still showing. A touch that ends here without one is reported as
    // handled on a button that accepts input, but gives no click.
    if (m_pressed && accepts)
    {
        // The look goes back before the click is announced, so listeners get the release first. It
        // also clears m_pressed, so losing the focus afterwards raises no second release event.
        SetStateReleased();
        // Without the focus the button is released but doesn't click.
        if (HasFocus())
        {
            FireButtonClickedEvent();
            DropFocus();
        }
        handled = true;
        return;
    }
    m_pressed = false;
    handled = accepts;
}

// Ends the touch without a click. If the finger was seen moving out before, the look is already
// released and only the focus is left to drop.
void ComponentButton::TouchUpOutsideHandler(Component*, const _Vector2<float>&, bool& handled)
{
    SetStateReleased();
    DropFocus();
    handled = true;
}

// Keeps the focus on purpose: TouchMovedHandler needs it to press the button again when the finger
// comes back.
void ComponentButton::TouchMovedOutsideHandler(Component*, const _Vector2<float>&, bool& handled)
{
    SetStateReleased();
    handled = true;
}

void ComponentButton::TouchMovedHandler(Component*, const _Vector2<float>&, bool& handled)
{
    // Without the focus the touch did not start here or was given up, so the move is ignored and
    // "handled" stays as the caller set it.
    if (!HasFocus())
        return;
    SetStatePressed();
    handled = true;
}

// Covers a focus that goes elsewhere in mid-press: the button returns to its normal look and
// doesn't click.
void ComponentButton::FocusLostHandler(Component*, bool&)
{
    SetStateReleased();
}

void ComponentButton::KeyPressedHandler(Component*, unsigned int key, bool& handled)
{
    // Code 0 means that no key is bound, so it is ruled out before comparing; otherwise an unbound
    // button would answer to key 0.
    if (!AcceptsInput() || m_keyCode == 0 || key != m_keyCode)
        return;
    handled = true;
    FireButtonClickedEvent();
}

// --- Loading and properties ----------------------------------------------------------------------

void ComponentButton::InitKeyInput()
{
    const AsciiString& name = m_keyName.GetValue();
    if (name.IsEmpty())
    {
        m_keyCode = 0;
        return;
    }
    m_keyCode = InputManager::ParseKey(StringHash(name._GetPtr(), static_cast<int>(name.GetLength())));
    if (m_keyCode == 0)
    {
        // One line per name, however many buttons carry it or how often it is set again.
        static std::vector<AsciiString> s_reported;
        for (const AsciiString& seen : s_reported)
        {
            if (seen.Equals(name))
                return;
        }
        // The list holds at most 64 names, which bounds both its memory and the search above. A
        // name that finds it full is not remembered, so it is logged on each parse.
        if (s_reported.size() < 64)
            s_reported.push_back(name);
        PlatformLog((std::string("ComponentButton: no input key is named \"") + name._GetPtr() +
                     "\"; the button answers to no key")
                        .c_str());
    }
}

void ComponentButton::FinishedLoadingHandler(Component*, bool&)
{
    InitKeyInput();
}

void ComponentButton::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentWindow::OnPropertyChanged(entry);
    // Changes during loading are skipped here, and FinishedLoadingHandler parses whatever key name
    // is set by then.
    if (entry == nullptr || !GetFinishedLoading())
        return;
    if (entry == m_keyName.GetEntry())
        InitKeyInput();
    else if (entry == m_localiseText.GetEntry() || entry == m_stringTable.GetEntry())
        SetEditorHeaderDirty();
}

// --- The caption ---------------------------------------------------------------------------------

void ComponentButton::OnChildAdded(Component* child)
{
    ComponentWindow::OnChildAdded(child);
    if (m_textChild != nullptr || child == nullptr || !child->GetInheritsFrom(ComponentText::TypeInfo))
        return;
    if (!child->GetId().EqualsI(CaptionId()))
        return;
    m_textChild = static_cast<ComponentText*>(child);
    // The button holds a plain pointer to the caption and found it by id, so deleting and renaming
    // are switched off.
    m_textChild->SetCanDelete(false);
    m_textChild->SetCanRename(false);
    AliasChildTo<float>(*m_textChild, *this, "width");
    AliasChildTo<float>(*m_textChild, *this, "height");
    m_textChild->SetPosition(_Vector3<float>(0.0f, 0.0f, 0.0f));
    AliasChildTo<_Vector3<float>>(*m_textChild, *this, "origin");
    AliasChildTo<bool>(*m_textChild, *this, "originFromCenter");
}

// Forgets the caption so that the pointer isn't used after the child has left. The next matching
// child to be added can then be adopted, but children already present are not searched.
void ComponentButton::OnChildRemoved(Component* child)
{
    ComponentWindow::OnChildRemoved(child);
    if (child != nullptr && child == m_textChild)
        m_textChild = nullptr;
}
} // namespace Plinth
