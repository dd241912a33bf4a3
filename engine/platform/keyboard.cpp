/*
 * Routes text entry between the host's key and text events and the one active text field. The
 * field is only an opaque pointer here: its type, text and rectangle are asked for through a table
 * of function pointers, and edits go back through the same table. Host events enter the extension
 * of the platform's keyboard, which reports back through the sinks set in the KeyboardLinux
 * constructor. One of those sinks takes a keyboard height and moves the main view so that the
 * field stays visible.
 */
#include "engine/platform/keyboard.h"

#include "engine/core/type_info.h"
#include "engine/platform/main_view.h"

#include <algorithm>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{

namespace
{
// Any entry may be null, so each use below tests its own pointer first.
TextInputFieldHooks s_fieldHooks;
Keyboard* s_installed = nullptr;

KeyboardLinux& LinuxKeyboard()
{
    static KeyboardLinux keyboard;
    return keyboard;
}
} // namespace

void SetTextInputFieldHooks(const TextInputFieldHooks& hooks)
{
    s_fieldHooks = hooks;
}

const TextInputFieldHooks& GetTextInputFieldHooks()
{
    return s_fieldHooks;
}

Keyboard* Keyboard::GetInstance()
{
    return s_installed != nullptr ? s_installed : &LinuxKeyboard();
}

void Keyboard::SetInstance(Keyboard* keyboard)
{
    s_installed = keyboard;
}

void HandleHostKey(const Linux::KeyEvent& event)
{
    LinuxKeyboard().GetExtension().OnKey(event);
}

void HandleHostText(const char* utf8)
{
    LinuxKeyboard().GetExtension().OnText(utf8);
}

void Keyboard::KeyboardUpdate(const char* text, int selectStart, int selectEnd, int composeStart,
                              int composeEnd)
{
    // The field hears of the edit before the callback does, and either may be missing. The text
    // must not be null, because both paths build a std::string from it.
    if (m_activeField != nullptr && s_fieldHooks.KeyboardUpdate != nullptr)
        s_fieldHooks.KeyboardUpdate(m_activeField, text, selectStart, selectEnd, composeStart, composeEnd);
    if (!m_textCallback.IsEmpty())
    {
        // The callback's signature takes writable text; it gets its own copy.
        std::string copy = text;
        m_textCallback.Call(copy.data());
    }
}

KeyboardLinux::KeyboardLinux()
{
    // The sinks keep this object's address, so a copy of the keyboard would still report to the
    // original.
    m_extension.SetSinks(PlinthViewKeyboardExtensionImpl::UpdateSink(this, &KeyboardLinux::Internal_Update),
                         PlinthViewKeyboardExtensionImpl::ShownSink(this, &KeyboardLinux::ShownChanged));
    m_extension.SetFitSink(PlinthViewKeyboardExtensionImpl::FitSink(this, &KeyboardLinux::FitMainView));
}

TextInputFieldRect KeyboardLinux::ActiveFieldRect() const
{
    if (m_activeField == nullptr || s_fieldHooks.GetRect == nullptr)
        return TextInputFieldRect();
    return s_fieldHooks.GetRect(m_activeField);
}

void KeyboardLinux::MoveGLViewToFitKeyboard(PlinthView* view, float keyboardHeight)
{
    if (view == nullptr)
        return;
    const TextInputFieldRect field = ActiveFieldRect();
    // Field pixels become view points: at scale 2, y 1000 and height 80 end at 540.
    const float fieldBottom = m_activeField != nullptr ? (field.m_y + field.m_height) / view->GetContentScale() : 0.0f;
    const float visibleHeight = view->GetBoundsHeight() - std::max(keyboardHeight, 0.0f);
    // The view fills the window from its top left, so its frame is its bounds.
    float centerX = view->GetBoundsWidth() * 0.5f;
    // Starting from the rest position keeps repeated calls from adding up. With bounds 600 high
    // and a keyboard of 250, 350 stay visible; a field ending at 540 gives 300 + 350 - 540 = 110.
    float centerY = view->GetBoundsHeight() * 0.5f;
    // The view and the window share their scale, so the points' difference is the same in both.
    if (m_activeField != nullptr && fieldBottom > visibleHeight)
        centerY += visibleHeight - fieldBottom;
    view->SetCenter(centerX, centerY);
}

void KeyboardLinux::FitMainView(float keyboardHeight)
{
    MoveGLViewToFitKeyboard(GetMainView(), keyboardHeight);
}

int KeyboardLinux::PlatformKeyboardType(KeyboardType type)
{
    switch (type)
    {
    case KeyboardTypeNumberPad:
        return 4;
    case KeyboardTypeEmailAddress:
        return 7;
    case KeyboardTypeUrl:
        return 3;
    default:
        return 0;
    }
}

void KeyboardLinux::SetActiveField(TextInputField* field)
{
    // Stored first, because ShowKeyboard reads it and returns at once when it is null.
    m_activeField = field;
    if (field != nullptr)
    {
        ShowKeyboard();
        return;
    }
    m_shown = false;
    m_extension.HideKeyboard();
}

void KeyboardLinux::ShowKeyboard()
{
    if (m_activeField == nullptr)
        return;
    m_shown = true;
    const KeyboardType type =
        s_fieldHooks.GetType != nullptr ? s_fieldHooks.GetType(m_activeField) : KeyboardTypeDefault;
    // The field's pixels as window points, where the view stands now.
    const TextInputFieldRect field = ActiveFieldRect();
    const PlinthView* view = GetMainView();
    const float scale = view != nullptr ? view->GetContentScale() : 1.0f;
    Linux::ViewRect rect;
    // The frame offset is already in points, so it is added after the division.
    rect.m_x = field.m_x / scale + (view != nullptr ? view->GetFrameX() : 0.0f);
    rect.m_y = field.m_y / scale + (view != nullptr ? view->GetFrameY() : 0.0f);
    rect.m_width = field.m_width / scale;
    rect.m_height = field.m_height / scale;
    m_extension.SetFieldRect(rect);
    m_extension.ShowKeyboard(PlatformKeyboardType(type));
    const std::string text =
        s_fieldHooks.GetText != nullptr ? s_fieldHooks.GetText(m_activeField) : std::string();
    m_extension.SetKeyboardText(text.c_str());
}

void KeyboardLinux::SetText(const std::string& text)
{
    m_extension.SetKeyboardText(text.c_str());
}

void KeyboardLinux::Internal_Update(const char* text, int selectStart, int selectEnd, int composeStart,
                                    int composeEnd)
{
    KeyboardUpdate(text, selectStart, selectEnd, composeStart, composeEnd);
}

void KeyboardLinux::ShownChanged(bool shown)
{
    // The extension's report replaces what ShowKeyboard or SetActiveField assumed.
    m_shown = shown;
}

} // namespace Plinth
