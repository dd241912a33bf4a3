// Removing screens by name, now or at the next update when deletes must wait.
#include "engine/ui/core/user_interface_manager.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"

namespace Plinth
{
void UserInterfaceManager::RemoveScreenDelayed(const AsciiString& name)
{
    for (const AsciiString& queued : m_screensToRemove)
    {
        if (queued.Equals(name))
            return;
    }
    m_screensToRemove.push_back(name);
}

bool UserInterfaceManager::RemoveActiveScreen(const AsciiString& name)
{
    if (GameCore::Internal::ShouldDeferEntityDeletes())
    {
        RemoveScreenDelayed(name);
        return false;
    }
    if (m_rootComponent == nullptr || name.IsEmpty())
        return false;
    Component* screen = m_rootComponent->FindChildComponent(name);
    if (Component::TryCast<ComponentScreen>(screen) == nullptr)
        return false;
    GameCore::DestroyEntity(screen);
    return true;
}
} // namespace Plinth
