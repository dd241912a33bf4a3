#pragma once

// The system's text input and its screen keyboard, as the hosts give them. The application starts
// text input for the field being edited, naming where the field lies so that the system can put
// its candidate window or its screen keyboard out of the way; the hosts report a screen keyboard
// coming up and going away as keyboard notices, like the platform's notification centre does.
//
// Main thread only.

namespace Plinth
{
namespace Linux
{

// In view points, origin at the top left of the window (where the view stands at rest).
struct ViewRect
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

// What a host does with text input; the windowed host hands it to SDL. Without one (headless)
// text input is only kept here.
class ITextInputSink
{
public:
    virtual ~ITextInputSink() = default;
    virtual void TextInputStarted(const ViewRect& fieldRect) = 0;
    virtual void TextInputStopped() = 0;
};

// Starting again while started moves the rectangle.
void StartTextInput(const ViewRect& fieldRect);
void StopTextInput();
bool IsTextInputActive();
// The rectangle of the last start (kept after a stop).
ViewRect GetTextInputRect();
// The host's sink; null removes it.
void SetTextInputSink(ITextInputSink* sink);

// A keyboard notice. The frames are the keyboard's, in view points as ViewRect; a keyboard that
// comes up ends at the bottom of the window, one that goes away ends just below it. Nothing here
// animates, so the duration is 0 and the curve the platform's default (0).
struct KeyboardNotice
{
    enum Type
    {
        WillShow,
        WillHide,
    };

    Type m_type = WillShow;
    ViewRect m_beginFrame;
    ViewRect m_endFrame;
    double m_duration = 0.0;
    int m_curve = 0;
};

class IKeyboardNoticeObserver
{
public:
    virtual ~IKeyboardNoticeObserver() = default;
    virtual void KeyboardNoticed(const KeyboardNotice& notice) = 0;
};

// One observer (null for none). The notices of a keyboard of height h points over a window of
// the given size: shown, its end frame is (0, windowHeight - h, windowWidth, h).
void SetKeyboardNoticeObserver(IKeyboardNoticeObserver* observer);
IKeyboardNoticeObserver* GetKeyboardNoticeObserver();
void PostKeyboardShown(float height, float windowWidth, float windowHeight);
void PostKeyboardHidden(float windowWidth, float windowHeight);
// The height of the keyboard on screen, 0 while none is.
float GetScreenKeyboardHeight();
// Forgets the text input and the keyboard (the end of a run); the observer and the sink stay.
void ResetTextInput();

} // namespace Linux
} // namespace Plinth
