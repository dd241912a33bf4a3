#pragma once

// The keyboard singleton: knows the one active text field, shows or hides text entry for it, and
// hands every edit the text input makes to that field.

#include "engine/core/delegate.h"
#include "engine/platform/plinth_view.h"
#include "engine/platform/text_input.h"

#include <cstdint>
#include <string>

namespace Plinth
{

// The text field of the user-interface widgets, which live in a library above this one.
class TextInputField;

enum KeyboardType
{
    KeyboardTypeDefault = 0,
    KeyboardTypeNumberPad = 1,
    KeyboardTypeEmailAddress = 2,
    KeyboardTypeUrl = 3,
};

// A field's rectangle in pixels of the main view, origin at its top left.
struct TextInputFieldRect
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

// What the keyboard asks of a field. The widgets library fills these in at start-up; until then
// a field reads as a default field with empty text, and edits reach no field.
struct TextInputFieldHooks
{
    KeyboardType (*GetType)(TextInputField* field) = nullptr;
    std::string (*GetText)(TextInputField* field) = nullptr;
    // Without it a field reads as an empty rectangle at the top left, which no keyboard covers.
    TextInputFieldRect (*GetRect)(TextInputField* field) = nullptr;
    // The text with the selected region and the compose region (start and end each; -1 and -1
    // without a composition).
    void (*KeyboardUpdate)(TextInputField* field, const std::string& text, int selectStart, int selectEnd,
                           int composeStart, int composeEnd) = nullptr;
};
// Main thread; a default-constructed table removes them again.
void SetTextInputFieldHooks(const TextInputFieldHooks& hooks);
const TextInputFieldHooks& GetTextInputFieldHooks();

class Keyboard
{
public:
    using KeyCode = int32_t;

    // The platform's keyboard (a KeyboardLinux), made on first use, unless another stands in.
    static Keyboard* GetInstance();
    // Puts another keyboard in the platform's place (a test's recording one); null puts the
    // platform's back.
    static void SetInstance(Keyboard* keyboard);

    virtual ~Keyboard() = default;
    // With a field text entry is shown for it; null hides it.
    virtual void SetActiveField(TextInputField* field) = 0;
    virtual void KeyPressed(KeyCode key) { (void)key; }
    virtual void SetText(const std::string& text) = 0;
    void SetCaretPosition(int position) { SetSelectedRegion(position, position); }
    virtual void SetSelectedRegion(int start, int end)
    {
        (void)start;
        (void)end;
    }

    // Hands the text and both regions to the active field, then to the text callback.
    void KeyboardUpdate(const char* text, int selectStart, int selectEnd, int composeStart, int composeEnd);

    bool IsShown() const { return m_shown; }
    TextInputField* GetActiveField() const { return m_activeField; }
    void SetTextCallback(const Delegate<bool(char*)>& callback) { m_textCallback = callback; }

protected:
    bool m_shown = false;
    Delegate<bool(char*)> m_textCallback;
    TextInputField* m_activeField = nullptr;
};

// On Linux text entry is the host's own keyboard: typing arrives as the host's key and text
// events, which the editing object turns into edits while a field is being edited. Showing the
// keyboard starts the system's text input with the field's rectangle; where the system puts a
// screen keyboard over the window, its notices move the view up so that the field stays in sight.
class KeyboardLinux : public Keyboard
{
public:
    KeyboardLinux();
    void SetActiveField(TextInputField* field) override;
    void SetText(const std::string& text) override;

    void ShowKeyboard();
    void Internal_Update(const char* text, int selectStart, int selectEnd, int composeStart, int composeEnd);
    // Sets the view's centre: back to rest, then, when the active field's bottom lies below what a
    // keyboard of this height (view points) leaves visible, raised by the overlap. Does nothing
    // without a view.
    void MoveGLViewToFitKeyboard(PlinthView* view, float keyboardHeight);

    PlinthViewKeyboardExtensionImpl& GetExtension() { return m_extension; }
    // The platform keyboard type for a field type: 4 number pad, 7 e-mail address, 3 URL, else 0.
    static int PlatformKeyboardType(KeyboardType type);

private:
    void ShownChanged(bool shown);
    void FitMainView(float keyboardHeight);
    TextInputFieldRect ActiveFieldRect() const;

    PlinthViewKeyboardExtensionImpl m_extension;
};

// The host's key and text events, handed on by the application shell to the platform's keyboard:
// they edit the active field while text entry is shown and are dropped otherwise, so typing before
// a field is active is never typed into it later.
void HandleHostKey(const Linux::KeyEvent& event);
void HandleHostText(const char* utf8);

} // namespace Plinth
