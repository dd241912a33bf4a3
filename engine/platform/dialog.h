#pragma once

// Simple alert dialogs: a title, a message and up to three buttons, each with its own callback.
// The manager queues them and shows one at a time; when a button of the shown dialog is pressed,
// its callback runs, the dialog is deleted and the next queued one is shown. Main thread only.

#include "engine/core/delegate.h"

#include <string>
#include <vector>

namespace Plinth
{

class Dialog
{
public:
    static constexpr int c_maxButtons = 3;

    struct Button
    {
        std::string m_label;
        Delegate1<void, int> m_callback;
    };

    virtual ~Dialog() = default;

    // Replaces both texts; null reads as empty.
    virtual void SetText(const char* title, const char* message);
    // Fills the next free slot and answers the new button count. A dialog has room for three
    // buttons; a further call is refused and answers the count unchanged.
    virtual int AddButton(const char* label, Delegate1<void, int> callback);
    // Runs the callback of that button with the index as its argument; an empty slot or an index
    // outside the slots runs nothing.
    virtual void Call(int buttonIndex);
    // Deletes the dialog.
    virtual void Release();
    // Puts the dialog on screen; nothing in the base, which has no screen.
    virtual void Show() {}

    const std::string& GetTitle() const { return m_title; }
    const std::string& GetMessage() const { return m_message; }
    int GetButtonCount() const { return m_buttonCount; }
    int GetCancelButtonIndex() const { return m_cancelButtonIndex; }
    const Button& GetButton(int index) const { return m_buttons[index]; }

protected:
    std::string m_message;
    std::string m_title;
    Button m_buttons[c_maxButtons];
    int m_buttonCount = 0;
    // The first button added is the one that cancels.
    int m_cancelButtonIndex = 0;
};

// The Linux dialog: shown through the host's presenter, which draws it over the frame and answers
// it from the keyboard, a click or the headless timeline.
class DialogLinux : public Dialog
{
public:
    ~DialogLinux() override;
    void Show() override;

private:
    static void Answered(void* user, int buttonIndex);
};

class DialogManager
{
public:
    // The platform's manager (a DialogManagerLinux), made on first use.
    static DialogManager* GetInstance();

    // A new dialog of the platform's kind; null in the base, which has none.
    virtual Dialog* NewDialog() { return nullptr; }
    // Empties the queue without deleting the dialogs in it.
    virtual ~DialogManager();

    // With show set the dialog is queued and null is answered: the caller no longer holds it.
    // Without, the caller gets the dialog and queues it with AddDialog later. Null when the
    // platform has no dialogs.
    virtual Dialog* NewDialogWithText(const char* title, const char* message, bool show);
    virtual Dialog* NewDialogWithText(const char* title, const char* message, const char* button1,
                                      Delegate1<void, int> action1, bool show);
    virtual Dialog* NewDialogWithText(const char* title, const char* message, const char* button1,
                                      Delegate1<void, int> action1, const char* button2,
                                      Delegate1<void, int> action2, bool show);
    virtual Dialog* NewDialogWithText(const char* title, const char* message, const char* button1,
                                      Delegate1<void, int> action1, const char* button2,
                                      Delegate1<void, int> action2, const char* button3,
                                      Delegate1<void, int> action3, bool show);

    // Queues the dialog (null is ignored); the first one queued into an empty queue is shown.
    virtual void AddDialog(Dialog* dialog);
    // Takes every occurrence out of the queue; when that uncovers a new front, it is shown.
    virtual void RemoveDialog(Dialog* dialog);
    virtual int GetDialogCount() const { return static_cast<int>(m_queue.size()); }

private:
    Dialog* Finish(Dialog* dialog, bool show);

    // In order of addition; not owned, each dialog deletes itself through Release.
    std::vector<Dialog*> m_queue;
};

class DialogManagerLinux : public DialogManager
{
public:
    Dialog* NewDialog() override { return new DialogLinux(); }
};

} // namespace Plinth
