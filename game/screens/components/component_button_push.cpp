/*
 * Turns touches on a capped sprite into a pressed look, a radio choice and the OnButtonPressed
 * event. Touch down applies the look; touch up selects a radio button, plays the click and raises
 * the event; losing the focus then leads through FocusLostHandler to releaseButton, which restores
 * the look. Three flags link these steps: m_touchStarted decides whether a touch up counts as a
 * press, m_pushed guards the saved colour, scale and position, and m_selected carries the radio
 * choice across the release.
 */
#include "game/screens/components/component_button_push.h"

#include "engine/ui/core/entity_system.h"
#include "game/core/game_context.h"
#include "game/core/game_sound.h"

#include <cstring>

using namespace Plinth;

namespace
{
const AsciiString& ClickEffectName()
{
    static const AsciiString s_name("ui_Button_Action");
    return s_name;
}

// The click's effect number, looked up once in the game's effect table.
int ClickEffect()
{
    // The search runs on the first call and its result, -1 included, is kept for the rest of the
    // run, so the table must be filled by then. Null entries are skipped because strcmp needs
    // valid strings.
    static const int s_effect = []() {
        for (int i = 0; i < GameSound::c_effectCount; ++i)
        {
            if (GameSound::effects[i] != nullptr && std::strcmp(GameSound::effects[i], ClickEffectName()._GetPtr()) == 0)
                return i;
        }
        return -1;
    }();
    return s_effect;
}
} // namespace

UIComponentTypeInfo ComponentButtonPush::TypeInfo("ComponentButtonPush", GenerateCustomTypeId(), 1,
                                                  &ComponentButtonPush::GetContracts,
                                                  &Kelm::ComponentCappedSprite::TypeInfo,
                                                  new GameCore::Entities::EntityBuilder<ComponentButtonPush>(
                                                      "ComponentButtonPush"));

void ComponentButtonPush::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Kelm::ComponentCappedSprite::GetContracts(sets);
}

ComponentButtonPush::ComponentButtonPush()
{
    using Name = UIPropertyMapEntryGeneric::Name;
    m_scaleChangeWhenPush.Init(this, Name("scaleChangeWhenPush"), false);
    m_scalePush.Init(this, Name("scalePush"), 1.0f);
    m_colourChangeWhenPush.Init(this, Name("colourChangeWhenPush"), false);
    m_colourPush.Init(this, Name("colourPush"), Colour(0xFF000000u));
    m_colourChangeWhenDisabled.Init(this, Name("colourChangeWhenDisabled"), false);
    m_colourDisabled.Init(this, Name("colourDisabled"), Colour(0xFF000000u));
    m_centerXWhenPush.Init(this, Name("centerXWhenPush"), false);
    m_centerYWhenPush.Init(this, Name("centerYWhenPush"), false);
    m_defaultSoundWhenPush.Init(this, Name("defaultSoundWhenPush"), false);
    m_isRadioButton.Init(this, Name("isRadioButton"), false);
    m_animationPressed.Init(this, Name("animationPressed"), AsciiString());
    m_animationSelected.Init(this, Name("animationSelected"), AsciiString());
    m_animationUnselected.Init(this, Name("animationUnselected"), AsciiString());

    AddEvent(UIEventName("OnButtonPressed"), &m_onButtonPressed);
    GetOnTouchDownEvent().AddDelegate(TouchEvent::DelegateType(this, &ComponentButtonPush::TouchDownHandler));
    GetOnTouchUpEvent().AddDelegate(TouchEvent::DelegateType(this, &ComponentButtonPush::TouchUpHandler));
    GetOnTouchUpHeldOutsideEvent().AddDelegate(
        TouchEvent::DelegateType(this, &ComponentButtonPush::TouchUpOutsideHandler));
    GetOnTouchMovedOutsideEvent().AddDelegate(TouchEvent::DelegateType(this, &ComponentButtonPush::TouchMoveHandler));
    GetOnFocusLostEvent().AddDelegate(ComponentEvent::DelegateType(this, &ComponentButtonPush::FocusLostHandler));
}

ComponentButtonPush::~ComponentButtonPush() = default;

void ComponentButtonPush::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    Kelm::ComponentCappedSprite::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    // Whichever of the two properties is set last applies the colour, so their order does not
    // matter. Switching the flag off leaves the current colour in place.
    if ((entry == m_colourChangeWhenDisabled.GetEntry() || entry == m_colourDisabled.GetEntry()) &&
        m_colourChangeWhenDisabled.GetValue())
        SetColour(m_colourDisabled.GetValue());
}

void ComponentButtonPush::PlayNamed(const AsciiString& animation)
{
    PlayAnimation(animation, true);
}

void ComponentButtonPush::pushButton()
{
    // A second push before the release would save the pressed colour, scale and position as the
    // originals, and releaseButton would then restore those.
    if (m_pushed)
        return;
    m_pushed = true;
    if (m_colourChangeWhenPush.GetValue())
    {
        m_savedColour = GetColour();
        SetColour(m_colourPush.GetValue());
    }
    if (m_scaleChangeWhenPush.GetValue())
    {
        const float s = m_scalePush.GetValue();
        m_savedScale = GetScale();
        // Saved even when the position is not shifted below, because releaseButton puts it back
        // whenever scaleChangeWhenPush is set.
        m_savedPosition = GetPosition();
        SetScale(_Vector3<float>(m_savedScale.x * s, m_savedScale.y * s, m_savedScale.z * s));
        // Scaling about a centred origin already keeps the button in place. Otherwise it is moved
        // by half the lost size on each axis that asks for it: width 100 and scale 0.9 give (100 -
        // 90) / 2 = 5.
        if (!GetOriginFromCenter())
        {
            const float cx = m_centerXWhenPush.GetValue() ? 1.0f : 0.0f;
            const float cy = m_centerYWhenPush.GetValue() ? 1.0f : 0.0f;
            const float w = GetWidth();
            const float h = GetHeight();
            SetPosition(_Vector3<float>(m_savedPosition.x + cx * (w - w * s) / 2.0f,
                                        m_savedPosition.y + cy * (h - h * s) / 2.0f, 0.0f));
        }
    }
    if (!m_animationPressed.GetValue().IsEmpty())
        PlayNamed(m_animationPressed.GetValue());
}

void ComponentButtonPush::releaseButton(bool keepSelected)
{
    // Testing m_selected as well lets a sibling's choice deselect a radio button whose own press
    // has long ended.
    if (!m_pushed && !m_selected)
        return;
    m_pushed = false;
    // The flags are read again here, not remembered from the push, so they must not change while
    // the button is pressed.
    if (m_colourChangeWhenPush.GetValue())
        SetColour(m_savedColour);
    if (m_scaleChangeWhenPush.GetValue())
    {
        SetPosition(m_savedPosition);
        SetScale(m_savedScale);
    }
    // Only a radio button heeds keepSelected; a plain one ends unselected whatever is passed.
    if (!m_isRadioButton.GetValue() || !keepSelected)
    {
        PlayNamed(m_animationUnselected.GetValue());
        m_selected = false;
    }
    else
    {
        PlayNamed(m_animationSelected.GetValue());
        m_selected = true;
    }
}

AsciiString ComponentButtonPush::RadioGroupOf(const AsciiString& id)
{
    unsigned int end = id.GetLength();
    // The test for end > 0 comes first because end is unsigned and end - 1 would wrap at 0. For
    // "tab12" end goes from 5 to 3, which leaves "tab".
    while (end > 0 && id._GetPtr()[end - 1] >= '0' && id._GetPtr()[end - 1] <= '9')
        --end;
    // No trailing digit names no group; neither does an id of digits only, whose prefix would
    // take in every sibling.
    if (end == id.GetLength() || end == 0)
        return AsciiString();
    return id.Substring(0, end);
}

void ComponentButtonPush::selectRadioButton()
{
    const AsciiString group = RadioGroupOf(GetId());
    Component* parent = GetParent();
    if (group.IsEmpty() || parent == nullptr)
        return;
    for (Component* sibling = parent->GetFirstChild(); sibling != nullptr; sibling = sibling->GetNextSibling())
    {
        if (sibling == this)
            continue;
        const AsciiString& id = sibling->GetId();
        // Only the beginning of the id is compared, so group "tab" takes in "tab2" whatever
        // follows the prefix.
        if (id.GetLength() < group.GetLength() || std::strncmp(id._GetPtr(), group._GetPtr(), group.GetLength()) != 0)
            continue;
        if (ComponentButtonPush* other = TryCast<ComponentButtonPush>(sibling))
            other->releaseButton(false);
    }
}

void ComponentButtonPush::TouchDownHandler(Component*, const _Vector2<float>&, bool& handled)
{
    pushButton();
    m_touchStarted = true;
    if (GetHoldsInput())
    {
        handled = true;
        RequestFocus();
    }
}

void ComponentButtonPush::TouchUpHandler(Component*, const _Vector2<float>&, bool&)
{
    // The choice is made before the event, so listeners see it, and before DropFocus, because
    // FocusLostHandler passes m_selected on as keepSelected. A radio button that is already
    // selected skips this but still raises the event.
    if (m_isRadioButton.GetValue() && !m_selected)
    {
        m_selected = true;
        selectRadioButton();
    }
    if (m_touchStarted)
    {
        // Cleared before the event, so a touch up that arrives from within a listener does not
        // raise it again.
        m_touchStarted = false;
        if (m_defaultSoundWhenPush.GetValue())
        {
            GameContext* game = GameContext::GetInstance();
            GameSound* sound = game != nullptr ? game->GetGameSound() : nullptr;
            if (sound != nullptr && ClickEffect() >= 0)
                sound->PlayEffect(ClickEffect(), 0);
        }
        bool goOn = false;
        // The button is used again once the listeners return, so none of them may destroy it
        // during the call.
        m_onButtonPressed.Raise(this, goOn);
    }
    m_touchStarted = false;
    if (HasFocus())
        DropFocus();
}

void ComponentButtonPush::TouchUpOutsideHandler(Component*, const _Vector2<float>&, bool&)
{
    // Letting go outside cancels the press: no event is raised. m_selected stays as it was, so a
    // radio button chosen earlier remains chosen when the focus goes.
    m_touchStarted = false;
    SetColour(Colour(0xFFFFFFFFu));
    if (GetHoldsInput())
        DropFocus();
}

// Dragging out changes nothing yet; the press is decided where the touch ends.
void ComponentButtonPush::TouchMoveHandler(Component*, const _Vector2<float>&, bool&) {}

void ComponentButtonPush::FocusLostHandler(Component*, bool&)
{
    releaseButton(m_selected);
}
