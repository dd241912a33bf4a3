#pragma once

// The host's alert: the one dialog on screen, drawn by the engine over the frame (there is no
// native alert to hand it to) and answered by the host's input. The frame loop routes keys and
// touches here while a dialog is up, so the game underneath receives none of them, as under a
// modal alert; the headless timeline answers it with "dialog-answer".

#include "engine/platform/linux/host_events.h"

#include <string>

namespace Plinth
{
namespace Linux
{

struct DialogRequest
{
    static constexpr int c_maxButtons = 3;

    std::string m_title;
    std::string m_message;
    std::string m_buttons[c_maxButtons];
    int m_buttonCount = 0;
    int m_cancelIndex = 0; // the button Escape presses
};

struct DialogRect
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;

    bool Contains(float x, float y) const
    {
        return x >= m_x && x < m_x + m_width && y >= m_y && y < m_y + m_height;
    }
};

// Where the panel and its buttons lie in a view of the given size, in view points (origin top
// left). Buttons sit side by side along the panel's bottom in the order they were added.
struct DialogLayout
{
    DialogRect m_panel;
    DialogRect m_buttons[DialogRequest::c_maxButtons];
    int m_buttonCount = 0;
};
DialogLayout LayoutDialog(int buttonCount, float viewWidth, float viewHeight);

// The opaque colours of the panel and its buttons, shared by every way a dialog is drawn.
struct DialogColour
{
    float m_r, m_g, m_b;
};
DialogColour DialogPanelColour();
DialogColour DialogButtonColour(bool cancelButton, bool pressed);

class DialogPresenter
{
public:
    // Called once per answered dialog with the pressed button's index.
    using AnswerCallback = void (*)(void* user, int buttonIndex);

    static DialogPresenter& Get();

    // Puts the request on screen in place of whatever was there and logs it as one line.
    void Present(const DialogRequest& request, AnswerCallback callback, void* user);
    // Takes the dialog of this user off screen without an answer; other users' dialogs stay.
    void Withdraw(const void* user);

    bool IsPresenting() const { return m_callback != nullptr; }
    const void* GetPresentedUser() const { return m_user; }
    const DialogRequest& GetPresented() const { return m_request; }
    // The button a touch went down on and has not yet left; -1 for none.
    int GetPressedButton() const { return m_pressedButton; }

    // Presses a button: the dialog leaves the screen before the callback runs, so the callback
    // may present the next one. False (and nothing runs) when no dialog is up or the index is
    // not one of its buttons. A dialog without buttons is dismissed by index 0.
    bool Answer(int buttonIndex);

    // Keyboard: "1".."3" (and the keypad's) press that button, Enter the last one added (the
    // preferred action), Escape the cancel button. True when a dialog is up: every key is the
    // dialog's then.
    bool HandleKey(const KeyEvent& event);
    // A click is a touch that goes down and comes up on the same button; positions in view
    // points. True when a dialog is up.
    bool HandleTouch(Touch::Phase phase, float x, float y, float viewWidth, float viewHeight);

    // Draws the panel and its buttons with scissored clears into the bound frame buffer of the
    // given pixel size (the view's bounds map onto it), leaving the GL state it touches as it
    // found it.
    void Draw(int drawableWidth, int drawableHeight, float viewWidth, float viewHeight) const;

private:
    DialogRequest m_request;
    AnswerCallback m_callback = nullptr;
    void* m_user = nullptr;
    int m_pressedButton = -1;
};

} // namespace Linux
} // namespace Plinth
