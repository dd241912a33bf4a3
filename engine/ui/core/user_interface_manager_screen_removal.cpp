// Removing screens and deleting components: now, or at the next update while deletes must wait.
#include "engine/ui/core/user_interface_manager.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/scene_change_lock.h"
#include "engine/ui/core/screen_xml_data.h"
#include "engine/ui/core/ui_event_base.h"

namespace Plinth
{
namespace
{
using Lattice::ScreenXmlData;

} // namespace

void UserInterfaceManager::RemoveProfilingReportsScreen()
{
    RemoveScreenDelayed(AsciiString("Plinth_ProfilingReportingScreen"));
}

bool UserInterfaceManager::RemoveActiveScreen(const AsciiString& name)
{
    if (GetShouldDeferComponentDeletes())
    {
        RemoveScreenDelayed(name);
        return false;
    }
    if (name.IsEmpty() || m_rootComponent == nullptr)
        return false;
    ComponentScreen* screen = FindRemovableScreen(name);
    if (screen == nullptr)
        return false;
    DeleteScreenInternal(screen);
    return true;
}

void UserInterfaceManager::RemoveActiveScreen(ComponentScreen*& screen)
{
    if (screen == nullptr)
        return;
    const AsciiString id(screen->GetId()._GetPtr());
    if (GetShouldDeferComponentDeletes())
    {
        if (id.IsEmpty() || m_rootComponent == nullptr || FindRemovableScreen(id) == nullptr)
            return;
        RemoveScreenDelayed(id);
        screen = nullptr;
        return;
    }
    if (RemoveActiveScreen(id))
        screen = nullptr;
}

ComponentScreen* UserInterfaceManager::FindRemovableScreen(const AsciiString& name)
{
    if (ComponentScreen* placed = Component::TryCast<ComponentScreen>(Component::ComponentSearchByIdRecursive(m_rootComponent, name)))
        return placed;
    // A worker's screen waits outside the tree for its announcement; removed now, it is never placed.
    ScopedLock lock(GetCriticalSectionUpdateScene());
    ScreenXmlData* record = FindScreenRecord(name);
    ComponentScreen* built = record != nullptr ? record->GetScreen() : nullptr;
    return built != nullptr && built->GetParent() == nullptr ? built : nullptr;
}

void UserInterfaceManager::RemoveScreenDelayed(const AsciiString& name)
{
    for (const AsciiString& queued : m_screensToRemove)
    {
        if (queued.Equals(name))
            return;
    }
    m_screensToRemove.push_back(name);
}

void UserInterfaceManager::DeleteScreenInternal(ComponentScreen*& screen)
{
    if (screen == nullptr || GetShouldDeferComponentDeletes())
        return;
    ComponentScreen* target = screen;
    Lattice::SceneChangeLock lock;
    target->DetachFromParent(GameCore::HierarchyChangeReason::Detach);
    // Only the record of this very screen goes: a record of the same name still loading keeps its
    // job's record alive.
    ScreenXmlData* record = nullptr;
    const AsciiString id(target->GetId()._GetPtr());
    for (auto it = m_loadedScreens.begin(); it != m_loadedScreens.end(); ++it)
    {
        if (it->first.EqualsI(id) && it->second->GetScreen() == target)
        {
            record = it->second;
            m_loadedScreens.erase(it);
            break;
        }
    }
    m_onScreenRemoved.Dispatch(target);
    {
        const int wasCalling = UIEventBase::s_isCalling;
        UIEventBase::s_isCalling = 1;
        target->FireScreenRemovedEvent();
        UIEventBase::s_isCalling = wasCalling;
    }
    // Nothing inside a removed screen may keep the focus; taking it and dropping it tells the holder.
    if (target->ContainsFocus())
    {
        target->RequestExclusiveFocus();
        target->DropFocus();
    }
    FreeRemovedComponent(target);
    DeleteScreenRecord(record);
}

void UserInterfaceManager::DeleteScreenRecord(ScreenXmlData* record)
{
    if (record == nullptr)
        return;
    // A job still queued never runs; one that has run leaves nothing behind it.
    if (record->m_loadJob)
        record->m_loadJob->Cancel();
    delete record;
}

void UserInterfaceManager::DeleteComponent(Component*& component)
{
    if (component == nullptr)
        return;
    if (ComponentScreen* screen = Component::TryCast<ComponentScreen>(component))
    {
        RemoveActiveScreen(screen);
        component = screen;
        return;
    }
    if (GetShouldDeferComponentDeletes())
    {
        MarkComponentForDelete(component);
        return;
    }
    Component* target = component;
    target->DetachFromParent(GameCore::HierarchyChangeReason::Detach);
    FreeRemovedComponent(target);
}

void UserInterfaceManager::FreeRemovedComponent(Component* component)
{
    if (GetShouldHoldComponentFrees() && component->GetCanDelete())
        MarkComponentForDelete(component);
    else
        GameCore::DestroyEntity(component);
}

} // namespace Plinth
