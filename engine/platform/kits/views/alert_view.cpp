/*
 * Keeps its own copies of an alert's three texts and, on request, builds a one-button dialog from
 * them and hands it to the dialog manager.
 */
#include "engine/platform/kits/views/alert_view.h"

#include "engine/core/delegate.h"
#include "engine/platform/dialog.h"

namespace Plinth
{
namespace Kits
{
namespace
{
// Building a std::string from a null pointer is undefined, so a null text becomes an empty one.
std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

// The alert has no delegate: its one button only takes it away.
void Dismissed(int /*button*/) {}
} // namespace

AlertView::AlertView(const char* title, const char* message, const char* cancelButtonTitle)
    : m_title(Text(title)), m_message(Text(message)), m_cancelButtonTitle(Text(cancelButtonTitle))
{
}

bool AlertView::Show() const
{
    DialogManager* manager = DialogManager::GetInstance();
    Dialog* dialog = manager != nullptr ? manager->NewDialogWithText(m_title.c_str(), m_message.c_str(),
                                                                     m_cancelButtonTitle.c_str(),
                                                                     Delegate1<void, int>(&Dismissed), false)
                                        : nullptr;
    // Covers both a null manager and a dialog that was not made, so manager is non-null below.
    if (dialog == nullptr)
        return false;
    manager->AddDialog(dialog);
    return true;
}
} // namespace Kits
} // namespace Plinth
