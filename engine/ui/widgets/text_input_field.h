#pragma once

#include "engine/core/delegate_event.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/platform/keyboard.h"

#include <cstdint>
#include <string>

namespace Plinth
{
// One editable text as the keyboard sees it: the text, its selection and composition, the field's
// rectangle on screen and the keyboard it wants. While the field is the keyboard's active one the
// keyboard hands it every edit.
class TextInputField
{
public:
    struct TextRegion
    {
        uint32_t start = 0;
        uint32_t end = 0;
    };

    TextInputField() = default;
    TextInputField(const TextInputField&) = delete;
    TextInputField& operator=(const TextInputField&) = delete;
    // A field going away while active hands the keyboard back first, so the keyboard never holds a
    // freed field; a sensitive field's text is wiped.
    ~TextInputField();

    KeyboardType GetType() const { return m_type; }
    void SetType(KeyboardType type) { m_type = type; }
    const PlinthRectangleT<int>& GetPosition() const { return m_position; }
    void SetPosition(const PlinthRectangleT<int>& position) { m_position = position; }
    bool IsActive() const;
    uint32_t GetCaretPosition() const { return m_selection.end; }
    void SetCaretPosition(uint32_t position) { SetSelectedRegion(TextRegion{position, position}); }
    // Ignored while the field is not active.
    void SetSelectedRegion(const TextRegion& region);
    const TextRegion& GetSelection() const { return m_selection; }
    const TextRegion& GetComposition() const { return m_composition; }
    const std::string& GetText() const { return m_text; }
    // Pushes a changed text to the keyboard while active, then announces it.
    void SetText(const std::string& text);
    void ActivateField();
    void DeactivateField();
    // An edit from the keyboard: the regions are kept, a changed text is announced.
    void KeyboardUpdate(const std::string& text, const TextRegion& selection, const TextRegion& composition);

    // A sensitive field (a masked one) wipes the buffers it lets go of.
    void SetSensitive(bool sensitive) { m_sensitive = sensitive; }
    bool IsSensitive() const { return m_sensitive; }

    DelegateEvent<void(const TextInputField&)> changeEvent;

    // Fills the keyboard's field interface with this class's operations.
    static void InstallKeyboardHooks();

private:
    void Replace(const std::string& text);

    PlinthRectangleT<int> m_position;
    std::string m_text;
    KeyboardType m_type = KeyboardTypeDefault;
    TextRegion m_composition;
    TextRegion m_selection;
    bool m_sensitive = false;
};

namespace Utf8Text
{
// Characters as the text input counts them: a well-formed sequence is one character, and every
// byte that starts no well-formed sequence is one character of its own, so any bytes count and
// cut consistently.
uint32_t CountCharacters(const std::string& text);
// The first `count` characters, never part of one.
std::string FirstCharacters(const std::string& text, uint32_t count);
// Overwrites the string's bytes before it is cleared, for text that must not linger in memory.
void Wipe(std::string& text);
} // namespace Utf8Text
} // namespace Plinth
