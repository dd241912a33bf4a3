// The manager's styles and style sets. The styles themselves are definitions, which the
// definitions library reads and keeps; the manager holds the lock and the request from scripts.

#include "engine/ui/core/user_interface_manager.h"

#include "engine/ui/core/ui_loading_hooks.h"

namespace Plinth
{
// The work is done by a hook, called with the lock held; while none is installed the answer is
// null, the same as for a style that is not found.
const ComponentInstantiationDefinition* UserInterfaceManager::GetLoadedStyle(const AsciiString& name)
{
    ScopedLock lock(m_styleLock);
    const auto get = GetUILoadingHooks().GetLoadedStyle;
    return get ? get(name) : nullptr;
}

const ComponentInstantiationDefinition* UserInterfaceManager::GetOrLoadStyle(const AsciiString& name)
{
    ScopedLock lock(m_styleLock);
    const auto get = GetUILoadingHooks().GetOrLoadStyle;
    return get ? get(name) : nullptr;
}

// A null path is passed on to the hook as it is; OnMessageAssetChanged relies on this when it
// reloads the set.
void UserInterfaceManager::LoadComponentStyleSet(const char* path)
{
    ScopedLock lock(m_styleLock);
    if (const auto load = GetUILoadingHooks().LoadComponentStyleSet)
        load(path);
}

// Only records the path. A second request before the load replaces the first, so the latest one
// wins.
void UserInterfaceManager::RequestLoadComponentStyleSet(const AsciiString& path)
{
    ScopedLock lock(m_styleLock);
    m_styleSetLoadRequested = 1;
    m_requestedStyleSetName = path;
}

void UserInterfaceManager::LoadRequestedComponentStyleSet()
{
    ScopedLock lock(m_styleLock);
    if (m_styleSetLoadRequested == 0)
        return;
    // Cleared before the load, and the path copied, so a request made while the set loads is kept
    // for the next call.
    m_styleSetLoadRequested = 0;
    const AsciiString path = m_requestedStyleSetName;
    // Takes m_styleLock again while it is held here, so the lock must let the same thread enter
    // twice.
    LoadComponentStyleSet(path._GetPtr());
}

void UserInterfaceManager::ReloadComponentStyle(const AsciiString& name)
{
    ScopedLock lock(m_styleLock);
    if (const auto reload = GetUILoadingHooks().ReloadComponentStyle)
        reload(name);
}

void UserInterfaceManager::NotifyAllComponentsOfStyleReload(const AsciiString& name)
{
    ScopedLock lock(m_styleLock);
    if (const auto notify = GetUILoadingHooks().NotifyAllComponentsOfStyleReload)
        notify(name);
}
} // namespace Plinth
