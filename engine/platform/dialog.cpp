/*
 * Builds alert dialogs, queues them and drives the front one through the Linux presenter.
 * AddDialog shows a dialog only when the queue was empty; its answer comes back to
 * DialogLinux::Answered, which runs the button's callback, takes the dialog out of the queue and
 * deletes it. RemoveDialog shows the new front, so one answer leads to the next dialog. The queue
 * holds plain pointers, and the destructor of DialogLinux takes its own pointer back out.
 */
#include "engine/platform/dialog.h"

#include "engine/core/type_info.h"
#include "engine/platform/linux/dialog_presenter.h"

#include <algorithm>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{

void Dialog::SetText(const char* title, const char* message)
{
    // A null pointer may not be assigned to std::string, so it is turned into an empty text first.
    m_title = title != nullptr ? title : "";
    m_message = message != nullptr ? message : "";
}

int Dialog::AddButton(const char* label, Delegate1<void, int> callback)
{
    if (m_buttonCount >= c_maxButtons)
        return m_buttonCount;
    Button& button = m_buttons[m_buttonCount];
    button.m_label = label != nullptr ? label : "";
    button.m_callback = callback;
    // The count is one past the new slot: the first button gets 1 back but is called with index 0.
    return ++m_buttonCount;
}

void Dialog::Call(int buttonIndex)
{
    // Checked against the slots, not m_buttonCount: the cancel answer 0 of a dialog without
    // buttons passes and reaches the default callback of an empty slot.
    if (buttonIndex < 0 || buttonIndex >= c_maxButtons)
        return;
    m_buttons[buttonIndex].m_callback.Call(buttonIndex);
}

void Dialog::Release()
{
    delete this;
}

DialogLinux::~DialogLinux()
{
    // A dialog deleted while on screen or queued must not be answered or shown afterwards; one
    // dismissed that way makes room for the next, as the platform's alert does when it goes away
    // without a press. After a press it has left both already.
    Linux::DialogPresenter::Get().Withdraw(this);
    DialogManager::GetInstance()->RemoveDialog(this);
}

void DialogLinux::Show()
{
    Linux::DialogPresenter& presenter = Linux::DialogPresenter::Get();
    // Taking a later dialog out of the queue re-shows the front one; it is already up.
    if (presenter.IsPresenting() && presenter.GetPresentedUser() == this)
        return;
    Linux::DialogRequest request;
    request.m_title = m_title;
    request.m_message = m_message;
    request.m_buttonCount = m_buttonCount;
    request.m_cancelIndex = m_cancelButtonIndex;
    for (int i = 0; i < m_buttonCount; ++i)
        request.m_buttons[i] = m_buttons[i].m_label;
    presenter.Present(request, &DialogLinux::Answered, this);
}

void DialogLinux::Answered(void* user, int buttonIndex)
{
    Dialog* dialog = static_cast<DialogLinux*>(user);
    // The callback runs while the dialog is still queued. If it adds another dialog, AddDialog
    // finds the queue non-empty and waits; RemoveDialog then shows the next one.
    dialog->Call(buttonIndex);
    DialogManager::GetInstance()->RemoveDialog(dialog);
    // The destructor calls RemoveDialog once more, which finds nothing and shows nothing.
    dialog->Release();
}

DialogManager* DialogManager::GetInstance()
{
    static DialogManagerLinux manager;
    return &manager;
}

DialogManager::~DialogManager()
{
    m_queue.clear();
}

Dialog* DialogManager::Finish(Dialog* dialog, bool show)
{
    if (!show)
        return dialog;
    AddDialog(dialog);
    return nullptr;
}

Dialog* DialogManager::NewDialogWithText(const char* title, const char* message, bool show)
{
    Dialog* dialog = NewDialog();
    if (dialog == nullptr)
        return nullptr;
    dialog->SetText(title, message);
    return Finish(dialog, show);
}

Dialog* DialogManager::NewDialogWithText(const char* title, const char* message, const char* button1,
                                         Delegate1<void, int> action1, bool show)
{
    // Built with show false, so that the dialog is queued only after its button is in: Show hands
    // the presenter the buttons present at that moment.
    Dialog* dialog = NewDialogWithText(title, message, false);
    if (dialog == nullptr)
        return nullptr;
    dialog->AddButton(button1, action1);
    return Finish(dialog, show);
}

Dialog* DialogManager::NewDialogWithText(const char* title, const char* message, const char* button1,
                                         Delegate1<void, int> action1, const char* button2,
                                         Delegate1<void, int> action2, bool show)
{
    Dialog* dialog = NewDialogWithText(title, message, button1, action1, false);
    if (dialog == nullptr)
        return nullptr;
    dialog->AddButton(button2, action2);
    return Finish(dialog, show);
}

Dialog* DialogManager::NewDialogWithText(const char* title, const char* message, const char* button1,
                                         Delegate1<void, int> action1, const char* button2,
                                         Delegate1<void, int> action2, const char* button3,
                                         Delegate1<void, int> action3, bool show)
{
    Dialog* dialog = NewDialogWithText(title, message, button1, action1, button2, action2, false);
    if (dialog == nullptr)
        return nullptr;
    dialog->AddButton(button3, action3);
    return Finish(dialog, show);
}

void DialogManager::AddDialog(Dialog* dialog)
{
    if (dialog == nullptr)
        return;
    // Read before the push, which makes the queue non-empty.
    const bool wasEmpty = m_queue.empty();
    m_queue.push_back(dialog);
    if (wasEmpty)
        dialog->Show();
}

void DialogManager::RemoveDialog(Dialog* dialog)
{
    // std::remove moves the remaining dialogs forward in order and gives the old end when the
    // dialog was not queued; returning then leaves the front alone.
    const auto end = std::remove(m_queue.begin(), m_queue.end(), dialog);
    if (end == m_queue.end())
        return;
    m_queue.erase(end, m_queue.end());
    if (!m_queue.empty())
        m_queue.front()->Show();
}

} // namespace Plinth
