#pragma once

// The host's alert: the one dialog on screen, drawn by the engine over the frame (there is no
// native alert to hand it to) and answered by the host's input. The frame loop routes keys and
// touches here while a dialog is up, so the game underneath receives none of them, as under a
// modal alert; the headless timeline answers it with "dialog-answer".

#include "engine/platform/linux/host_events.h"

#include <string>
#include <vector>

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

// What a dialog's words are drawn in: the title larger than the message, a button's label between.
enum class DialogTextStyle
{
    Title,
    Message,
    Button,
};

// The platform knows no font: the shell lends it the engine's, so the dialog can show its title,
// its message and its buttons' labels. Sizes are in view points, y growing downwards; a line fills a
// box of its style's line height from its top.
class IDialogTextDrawer
{
public:
    virtual ~IDialogTextDrawer() = default;

    // False while no font can be drawn yet (before the game's fonts are up): the dialog keeps to
    // its rectangles then.
    virtual bool IsReady() = 0;
    virtual float GetLineHeight(DialogTextStyle style) = 0;
    // The width of one line of text, without line breaks.
    virtual float MeasureLine(const std::string& text, DialogTextStyle style) = 0;

    // Everything drawn between these goes into the bound frame buffer of that pixel size, the
    // view's bounds mapped onto it; End leaves the state as Begin found it.
    virtual void Begin(int drawableWidth, int drawableHeight, float viewWidth, float viewHeight) = 0;
    virtual void DrawLine(const std::string& text, DialogTextStyle style, float centreX, float top) = 0;
    virtual void End() = 0;
};

// The shell's start-up fills it; null empties it. Each call lets the presenter say once more that
// it draws without words.
void SetDialogTextDrawer(IDialogTextDrawer* drawer);
IDialogTextDrawer* GetDialogTextDrawer();

// The text broken into lines no wider than maxWidth: at line breaks, at spaces, and inside a word
// only where the word alone is wider than a line. More than maxLines cuts the text after the last
// line that fits and ends that line with an ellipsis.
std::vector<std::string> WrapDialogText(const std::string& text, float maxWidth, int maxLines,
                                        IDialogTextDrawer& drawer, DialogTextStyle style);

struct DialogTextLine
{
    std::string m_text;
    DialogTextStyle m_style = DialogTextStyle::Message;
    float m_centreX = 0.0f;
    float m_top = 0.0f;
};

// Where the panel, its buttons and its words lie in a view of the given size, in view points
// (origin top left). Buttons sit side by side along the panel's bottom in the order they were
// added, or stacked in that order when a label does not fit beside the others.
struct DialogLayout
{
    DialogRect m_panel;
    DialogRect m_buttons[DialogRequest::c_maxButtons];
    int m_buttonCount = 0;
    bool m_stacked = false;
    std::vector<DialogTextLine> m_lines;
};
// Without words: the panel and the buttons side by side.
DialogLayout LayoutDialog(int buttonCount, float viewWidth, float viewHeight);
// With the words measured by the drawer; without one (null or not ready), as above.
DialogLayout LayoutDialog(const DialogRequest& request, float viewWidth, float viewHeight,
                          IDialogTextDrawer* drawer);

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

    // Where the dialog now presented lies in a view of that size, laid out with the registered
    // text drawer; empty when none is presented.
    const DialogLayout& GetLayout(float viewWidth, float viewHeight) const;

    // Draws the panel and its buttons with scissored clears into the bound frame buffer of the
    // given pixel size (the view's bounds map onto it), then their words through the text drawer,
    // leaving the GL state it touches as it found it. Without a text drawer the rectangles stay
    // blank and the log says so once.
    void Draw(int drawableWidth, int drawableHeight, float viewWidth, float viewHeight) const;

private:
    // Measuring the words bakes glyphs, so the layout is made once per dialog, view size and
    // drawer rather than on every frame and touch.
    struct CachedLayout
    {
        DialogLayout m_layout;
        float m_viewWidth = -1.0f;
        float m_viewHeight = -1.0f;
        const IDialogTextDrawer* m_drawer = nullptr;
        bool m_valid = false;
    };

    DialogRequest m_request;
    mutable CachedLayout m_cached;
    AnswerCallback m_callback = nullptr;
    void* m_user = nullptr;
    int m_pressedButton = -1;
};

} // namespace Linux
} // namespace Plinth
