#pragma once

#include "engine/core/delegate_event.h"
#include "engine/ui/core/ui_event.h"
#include "engine/ui/widgets/component_text.h"
#include "engine/ui/widgets/text_input_field.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
class ComponentQuad;

// Single-line text entry: selected, it opens the keyboard for its field, blinks its "caret" child,
// limits and filters what is typed and reports edits. It draws through the text component, which
// lays out GetDisplayedString: the placeholder, the masked text or the text.
class ComponentTextInput : public ComponentText
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    using InputFilterEvent = DelegateEvent<void(Component*, const std::string&, std::string&)>;
    using TextInputEvent = UIEvent<ComponentTextInput*>;

    ComponentTextInput();
    ~ComponentTextInput() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void OnTouchDown(const _Vector2<float>& point, bool& handled) override;
    void OnTouchUp(const _Vector2<float>& point, bool& handled) override;
    void OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled) override;
    void OnTouchMoved(const _Vector2<float>& point, bool& handled) override;
    void OnTouchMovedOutside(const _Vector2<float>& point, bool& handled) override;
    AsciiString GetDisplayedString() override;
    bool IsDisplayedStringEmpty() override { return GetDisplayedString().IsEmpty(); }
    AsciiString GetString() override;

    void ClearText();
    void SetRealText(const std::string& text);
    void TextboxSelected();
    void TextboxDeselected();
    void TriggerOnTextInputEdited();
    void UpdateKeyboardType();
    void PickCaretPos(const _Vector2<float>& point);

    TextInputField& GetTextField() { return m_textField; }
    const std::string& GetFieldText() const { return m_textField.GetText(); }
    bool IsCaretVisible() const { return m_caretVisible; }
    bool IsAutoScrolling() const { return m_autoScrolling; }
    float GetCaretBlinkPhase() const { return m_caretBlinkPhase; }
    ComponentQuad* GetCaret() const { return m_caret; }
    InputFilterEvent& GetKeyboardInputEvent() { return m_keyboardInputEvent; }
    TextInputEvent& GetOnTextInputEditedEvent() { return m_onTextInputEdited; }
    TextInputEvent& GetOnTextInputFinishedEditEvent() { return m_onTextInputFinishedEdit; }

private:
    void FocusGainedHandler(Component* sender, bool& handled);
    void FocusLostHandler(Component* sender, bool& handled);
    void KeyboardTextCallback(const TextInputField& field);
    void ApplyUnfocusColour();
    bool IsMasked() const { return m_maskText.GetValue(); }
    void SetCaretEnabled(bool enabled);
    // Scrolls the text so the caret stays in view and puts the caret beside its letter.
    void ScrollToCaret(float dt);
    // The caret index a point at x on the line falls to: before the first glyph whose middle is
    // right of it.
    static uint32_t CaretIndexAt(const std::vector<GlyphTTF*>& glyphs, float x);
    // Where the caret before the glyph at index stands on the line; past the end, after the last.
    static float CaretXInLine(const std::vector<GlyphTTF*>* glyphs, uint32_t index);

    InputFilterEvent m_keyboardInputEvent;
    TextInputEvent m_onTextInputEdited{this};
    TextInputEvent m_onTextInputFinishedEdit{this};
    UIProperty<bool> m_maskText;
    UIProperty<float> m_scrollOffset;
    UIProperty<Colour> m_unfocusColour;
    UIProperty<Colour> m_focusColour;
    UIProperty<AsciiString> m_unfocusAlign;
    UIProperty<AsciiString> m_defaultText;
    UIProperty<bool> m_useFocusColours;
    UIProperty<bool> m_charsLimitEnabled;
    UIProperty<int> m_charsLimit;
    UIProperty<AsciiString> m_keyboardTypePreference;
    TextInputField m_textField;
    bool m_autoScrolling = false;
    bool m_caretVisible = false;
    bool m_caretLookedUp = false;
    float m_caretBlinkPhase = 0.0f;
    std::string m_placeholderText;
    ComponentQuad* m_caret = nullptr;
    int32_t m_lastCaretPosition = -1;
    _Vector2<float> m_lastTouch{0.0f, 0.0f};
    bool m_dragging = false;
};
} // namespace Plinth
