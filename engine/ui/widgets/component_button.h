#pragma once

#include "engine/core/colour.h"
#include "engine/ui/core/ui_event.h"
#include "engine/ui/widgets/component_window.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class ComponentText;

// The push button: a nine-patch that shows a pressed look while a finger holds it, clicks when the
// press ends over it, and may also be clicked by one bound input key. Inside and outside come from
// the touch routing's hit test; the button adds no thresholds of its own.
class ComponentButton : public ComponentWindow
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    using ButtonPressedEvent = UIEvent<Component*, bool&>;
    using StateEvent = UIEvent<Component*>;

    ComponentButton();
    ~ComponentButton() override;

    // The key name is parsed again whenever it changes after loading. An override rather than a
    // listener on the property event: that event is raised only for clones.
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void SetDataNameValue(const AsciiString& value) override;
    bool UsesKey(unsigned int key) const override { return m_keyCode != 0 && key == m_keyCode; }
    void Update(float dt) override;
    bool IsPropertyIncludedInStyle(const AsciiString& name) const override;
    void OnChildAdded(Component* child) override;
    void OnChildRemoved(Component* child) override;

    // The table the caption translates with: the screen's or the named one while "localiseText"
    // is set, otherwise none.
    AsciiString GetResolvedStringTableName() const;
    // The animations an editor offers for a button.
    void GetPlaceholderAnimationNames(std::vector<AsciiString>& names) const;

    virtual void FireButtonClickedEvent();
    virtual void SetStatePressed();
    virtual void SetStateReleased();
    void InitKeyInput();

    bool IsPressed() const { return m_pressed; }
    unsigned int GetKeyCode() const { return m_keyCode; }
    ComponentText* GetTextChild() const { return m_textChild; }
    ButtonPressedEvent& GetOnButtonPressedEvent() { return m_onButtonPressed; }
    StateEvent& GetOnStatePressedEvent() { return m_onStatePressed; }
    StateEvent& GetOnStateReleasedEvent() { return m_onStateReleased; }

private:
    void TouchDownHandler(Component* sender, const _Vector2<float>& point, bool& handled);
    void TouchUpHandler(Component* sender, const _Vector2<float>& point, bool& handled);
    void TouchUpOutsideHandler(Component* sender, const _Vector2<float>& point, bool& handled);
    void TouchMovedOutsideHandler(Component* sender, const _Vector2<float>& point, bool& handled);
    void TouchMovedHandler(Component* sender, const _Vector2<float>& point, bool& handled);
    void FinishedLoadingHandler(Component* sender, bool& handled);
    void FocusLostHandler(Component* sender, bool& handled);
    void KeyPressedHandler(Component* sender, unsigned int key, bool& handled);
    bool AcceptsInput() const;

    ButtonPressedEvent m_onButtonPressed{this};
    StateEvent m_onStatePressed{this};
    StateEvent m_onStateReleased{this};
    unsigned int m_keyCode = 0;
    bool m_pressed = false;
    UIProperty<AsciiString> m_text;
    UIProperty<AsciiString> m_keyName;
    UIProperty<float> m_fontSize;
    UIProperty<Colour> m_textColour;
    UIProperty<Colour> m_normalStateColour;
    UIProperty<Colour> m_pressedStateColour;
    UIProperty<bool> m_localiseText;
    UIProperty<AsciiString> m_stringTable;
    ComponentText* m_textChild = nullptr;
};

namespace ButtonLook
{
// White with red, green and blue halved and truncated, alpha kept: the default pressed colour of
// the buttons.
Colour HalvedWhite();
} // namespace ButtonLook
} // namespace Plinth
