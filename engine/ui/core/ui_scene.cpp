#include "engine/ui/core/ui_scene.h"

#include "engine/core/critical_section.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/ui_event_base.h"

#include <atomic>

namespace Plinth
{
namespace Lattice
{
namespace
{
// Main-thread state: the tree is changed only on the main thread, or on a worker building a detached
// screen that never reaches the root while it is built.
Component* s_sceneRoot = nullptr;
int s_restrictedModification = 0;
std::atomic<DeferComponentDeletesQuery> s_managerDeferQuery{nullptr};
} // namespace

CriticalSection& GetCriticalSectionUpdateScene()
{
    // Never destroyed: objects of static lifetime (the interface manager among them) take it as
    // they are destroyed at exit, in an order no translation unit controls.
    static CriticalSection* const s_lock = new CriticalSection();
    return *s_lock;
}

void SetManagerDeferComponentDeletesQuery(DeferComponentDeletesQuery query)
{
    s_managerDeferQuery.store(query);
}

bool GetShouldDeferComponentDeletes()
{
    if (CRUDScript::s_isCalling == 1 || UIEventBase::s_isCalling == 1)
        return true;
    const DeferComponentDeletesQuery query = s_managerDeferQuery.load();
    return query != nullptr && query();
}

Component* GetSceneRoot()
{
    return s_sceneRoot;
}

void SetSceneRoot(Component* root)
{
    s_sceneRoot = root;
}

bool IsRestrictedModification()
{
    return s_restrictedModification == 1;
}

void SetRestrictedModification(bool restricted)
{
    s_restrictedModification = restricted ? 1 : 0;
}
} // namespace Lattice
} // namespace Plinth
