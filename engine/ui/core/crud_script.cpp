/*
 * Runs an event's command list in order, passing callback lines to one process-wide trigger and
 * letting the returned verdict decide whether later lines run, are skipped or end the script. Call
 * checks the script and takes the holds that outlast it, then CallInternal walks the lines under
 * the scene update lock. Both consult the shared liveness record, since a callback may destroy the
 * script in mid-run.
 */
#include "engine/ui/core/crud_script.h"

#include "engine/core/critical_section.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/core/ui_scene.h"

#include <atomic>

namespace Plinth
{
namespace Lattice
{
namespace
{
std::atomic<UICallbackTrigger> s_trigger{nullptr};
} // namespace

int CRUDScript::s_isCalling = 0;

void SetUICallbackTrigger(UICallbackTrigger trigger)
{
    s_trigger.store(trigger);
}

UICallbackTrigger GetUICallbackTrigger()
{
    return s_trigger.load();
}

CRUDScript::CRUDScript() : m_liveness(new Liveness()) {}

CRUDScript::~CRUDScript()
{
    m_commands.clear();
    m_liveness->alive = false;
    m_marker = c_deadMarker;
}

unsigned int CRUDScript::TriggerUICallback(Component* component, const UIEventCommand& command)
{
    const UICallbackTrigger trigger = s_trigger.load(std::memory_order_relaxed);
    return trigger ? trigger(component, command.GetName(), command.GetParams()) : 2u;
}

bool CRUDScript::Call(Component* component)
{
    if (m_marker != c_liveMarker)
        return false;
    if (m_commands.empty())
        return true;
    // Both are held by the run, not by the script: a callback may destroy the script's event and
    // with it the script, or the component the script runs for.
    const SmartPtr<Liveness> liveness = m_liveness;
    GameCore::GameCoreEntityWeakPtr<Component> caller(component);
    const bool result = CallInternal(component, *liveness);
    // The component is checked only if one was given, so a script run with null can still succeed.
    return result && liveness->alive && (component == nullptr || caller.Get() != nullptr);
}

bool CRUDScript::CallInternal(Component* component, const Liveness& liveness)
{
    CriticalSection& lock = GetCriticalSectionUpdateScene();
    ScopedLock scoped(lock);
    // A callback may run another script. Restoring the earlier value keeps the flag set for the
    // outer run when the inner one ends.
    const int wasCalling = s_isCalling;
    s_isCalling = 1;
    bool result = true;
    unsigned int skip = 0;
    for (size_t i = 0; i < m_commands.size(); ++i)
    {
        const UIEventCommand& command = m_commands[i];
        const int type = command.GetType();
        if (type == UIEventCommand::Whitespace)
            continue;
        if (type == UIEventCommand::EndIf)
        {
            // Only a skip of 1 ends here; a verdict above 2 lasts until an "else".
            if (skip == 1)
                skip = 0;
            continue;
        }
        if (type == UIEventCommand::Else)
        {
            // After a branch that ran, "else" starts skipping; after any skipped one it resumes
            // running.
            skip = skip == 0 ? 1 : 0;
            continue;
        }
        if (type == UIEventCommand::Exit)
        {
            // An "exit" inside a skipped block is passed over.
            if (skip == 0)
            {
                result = false;
                break;
            }
        }
        else if (skip == 0)
        {
            skip = TriggerUICallback(component, command);
            // The callback may have destroyed this script: nothing of it may be read again.
            if (!liveness.alive)
            {
                result = false;
                break;
            }
        }
        if (skip == 2)
        {
            result = false;
            break;
        }
    }
    s_isCalling = wasCalling;
    return result;
}

unsigned int CRUDScript::GetMemoryAllocationsSize() const
{
    // Capacity is counted, not size, because reserved but unused slots take memory too.
    unsigned int size = static_cast<unsigned int>(m_commands.capacity() * sizeof(UIEventCommand));
    for (const UIEventCommand& command : m_commands)
        size += command.GetMemoryAllocationsSize();
    return size;
}
} // namespace Lattice
} // namespace Plinth
