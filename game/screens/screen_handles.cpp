/*
 * Resolves the widget behind a screen handle and starts its transition in, changing nothing when
 * it is null or not transitioning out.
 */
#include "game/screens/screen_handles.h"

#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/ui_screen.h"

using namespace Plinth;

bool BringBackFromFade(Lattice::UIScreen& handle)
{
    auto* screen = Component::TryCast<ComponentScreenWidget>(handle.GetScreenPtr());
    if (screen == nullptr || !screen->IsTransitioningOut())
        return false;
    screen->TransitionIn(ComponentScreenTransitionDelegate::Empty);
    return true;
}
