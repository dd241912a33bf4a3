// The update's layout step: a screen whose layout was invalidated after its own update (by what
// its children did in the post-update, or by a deletion or bring-to-front since) lays out again
// before it is queued for drawing, so no frame is drawn from a layout it knows to be stale.
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/user_interface_manager.h"

namespace Plinth
{
void UserInterfaceManager::PerformLayout()
{
    Component* root = m_rootComponent;
    if (root == nullptr)
        return;
    // The screens the post-update reached: behind an open dialog they stay frozen.
    ComponentScreen* dialog = Component::TryCast<ComponentScreen>(m_topDialogScreen);
    const bool frozen = dialog != nullptr && !dialog->IsTransitioningOut();
    for (Component *c = root->GetFirstChild(), *next = nullptr; c != nullptr; c = next)
    {
        next = c->GetNextSibling();
        if (c->IsMarkedForDeletion() || !c->IsEnabled() || (frozen && c != dialog))
            continue;
        if (ComponentScreen* screen = Component::TryCast<ComponentScreen>(c))
            screen->UpdateLayout();
    }
}
} // namespace Plinth
