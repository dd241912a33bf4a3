#pragma once

#include "engine/core/colour.h"
#include "engine/ui/core/ui_event.h"
#include "game/screens/components/component_capped_sprite.h"

// The game's push button: a capped sprite with press feedback (scale and colour while pressed),
// radio groups named by the id without its trailing digits, a default click sound and the named
// event "OnButtonPressed", which screen scripts and game code listen to. A press ends only when the
// button loses the input focus, which it takes only with "holdsInput": a shipped button without it
// would stay pressed, so the content's contract test refuses one.
class ComponentButtonPush : public Kelm::ComponentCappedSprite
{
public:
    static Plinth::UIComponentTypeInfo TypeInfo;
    static void GetContracts(Plinth::UIComponentTypeInfo::EntityContractSets& sets);

    using ButtonPressedEvent = Plinth::UIEvent<Plinth::Component*, bool&>;

    ComponentButtonPush();
    ~ComponentButtonPush() override;

    // The disabled colour follows its two properties. An override rather than a listener: the
    // property event is raised only for clones.
    void OnPropertyChanged(const Plinth::UIPropertyMapEntryGeneric* entry) override;

    void pushButton();
    void releaseButton(bool keepSelected);
    void selectRadioButton();

    bool IsPushed() const { return m_pushed; }
    bool IsSelected() const { return m_selected; }
    ButtonPressedEvent& GetOnButtonPressedEvent() { return m_onButtonPressed; }

    // The radio group an id names: the id without its trailing decimal digits, or empty (no group)
    // when it has none, or is all digits, or is empty.
    static Plinth::AsciiString RadioGroupOf(const Plinth::AsciiString& id);

private:
    void TouchDownHandler(Plinth::Component* sender, const _Vector2<float>& point, bool& handled);
    void TouchUpHandler(Plinth::Component* sender, const _Vector2<float>& point, bool& handled);
    void TouchUpOutsideHandler(Plinth::Component* sender, const _Vector2<float>& point, bool& handled);
    void TouchMoveHandler(Plinth::Component* sender, const _Vector2<float>& point, bool& handled);
    void FocusLostHandler(Plinth::Component* sender, bool& handled);
    void PlayNamed(const Plinth::AsciiString& animation);

    Plinth::UIProperty<bool> m_scaleChangeWhenPush;
    Plinth::UIProperty<float> m_scalePush;
    Plinth::UIProperty<bool> m_colourChangeWhenPush;
    Plinth::UIProperty<Colour> m_colourPush;
    Plinth::UIProperty<bool> m_colourChangeWhenDisabled;
    Plinth::UIProperty<Colour> m_colourDisabled;
    Plinth::UIProperty<bool> m_centerXWhenPush;
    Plinth::UIProperty<bool> m_centerYWhenPush;
    Plinth::UIProperty<bool> m_defaultSoundWhenPush;
    Plinth::UIProperty<bool> m_isRadioButton;
    Plinth::UIProperty<Plinth::AsciiString> m_animationPressed;
    Plinth::UIProperty<Plinth::AsciiString> m_animationSelected;
    Plinth::UIProperty<Plinth::AsciiString> m_animationUnselected;

    bool m_pushed = false;
    bool m_selected = false;
    bool m_touchStarted = false;
    Colour m_savedColour{0xFF000000u};
    _Vector3<float> m_savedPosition{0.0f, 0.0f, 0.0f};
    _Vector3<float> m_savedScale{1.0f, 1.0f, 1.0f};
    ButtonPressedEvent m_onButtonPressed{this};
};
