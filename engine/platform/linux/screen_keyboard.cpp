/*
 * Keeps the state of text input and the screen keyboard in one process-wide object and passes
 * changes on: starts and stops go to the host's sink, keyboard notices to the observer. Both are
 * optional, and the state is updated before either is called, so a callback that queries it sees
 * the new values.
 */
#include "engine/platform/linux/screen_keyboard.h"

namespace Plinth
{
namespace Linux
{

namespace
{

struct State
{
    bool m_active = false;
    ViewRect m_rect;
    ITextInputSink* m_sink = nullptr;
    IKeyboardNoticeObserver* m_observer = nullptr;
    float m_keyboardHeight = 0.0f;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
State& Get()
{
    static State state;
    return state;
}

ViewRect KeyboardFrame(float top, float width, float height)
{
    ViewRect frame;
    frame.m_y = top;
    frame.m_width = width;
    frame.m_height = height;
    return frame;
}

} // namespace

void StartTextInput(const ViewRect& fieldRect)
{
    State& state = Get();
    state.m_active = true;
    state.m_rect = fieldRect;
    if (state.m_sink != nullptr)
        state.m_sink->TextInputStarted(fieldRect);
}

void StopTextInput()
{
    State& state = Get();
    // A stop without a start never reaches the sink, whereas a repeated start does, since it may
    // carry a new rectangle.
    if (!state.m_active)
        return;
    state.m_active = false;
    if (state.m_sink != nullptr)
        state.m_sink->TextInputStopped();
}

bool IsTextInputActive()
{
    return Get().m_active;
}

ViewRect GetTextInputRect()
{
    return Get().m_rect;
}

void SetTextInputSink(ITextInputSink* sink)
{
    Get().m_sink = sink;
}

void SetKeyboardNoticeObserver(IKeyboardNoticeObserver* observer)
{
    Get().m_observer = observer;
}

IKeyboardNoticeObserver* GetKeyboardNoticeObserver()
{
    return Get().m_observer;
}

void PostKeyboardShown(float height, float windowWidth, float windowHeight)
{
    State& state = Get();
    state.m_keyboardHeight = height;
    KeyboardNotice notice;
    notice.m_type = KeyboardNotice::WillShow;
    notice.m_beginFrame = KeyboardFrame(windowHeight, windowWidth, height);
    // In a window 600 points high, a keyboard of 250 slides from y = 600 to y = 350.
    notice.m_endFrame = KeyboardFrame(windowHeight - height, windowWidth, height);
    if (state.m_observer != nullptr)
        state.m_observer->KeyboardNoticed(notice);
}

void PostKeyboardHidden(float windowWidth, float windowHeight)
{
    State& state = Get();
    // Taken before the reset, because the notice still needs the height. With no keyboard shown
    // before, it is 0 and both frames are empty at the window's bottom edge.
    const float height = state.m_keyboardHeight;
    state.m_keyboardHeight = 0.0f;
    KeyboardNotice notice;
    notice.m_type = KeyboardNotice::WillHide;
    notice.m_beginFrame = KeyboardFrame(windowHeight - height, windowWidth, height);
    notice.m_endFrame = KeyboardFrame(windowHeight, windowWidth, height);
    if (state.m_observer != nullptr)
        state.m_observer->KeyboardNoticed(notice);
}

float GetScreenKeyboardHeight()
{
    return Get().m_keyboardHeight;
}

void ResetTextInput()
{
    // Neither the sink nor the observer is told of this.
    State& state = Get();
    state.m_active = false;
    state.m_rect = ViewRect();
    state.m_keyboardHeight = 0.0f;
}

} // namespace Linux
} // namespace Plinth
