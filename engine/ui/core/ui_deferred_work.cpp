#include "engine/ui/core/ui_deferred_work.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/crud_script.h"

#include <algorithm>
#include <utility>

namespace Plinth
{
bool UIDeferredEvent::Call()
{
    m_called = true;
    return m_action.IsEmpty() ? true : m_action();
}

namespace Lattice
{
namespace
{
CriticalSection& TargetLock()
{
    // Never destroyed: workers may post while the process exits.
    static CriticalSection* s_lock = new CriticalSection();
    return *s_lock;
}
UIDeferredWork* s_target = nullptr;
} // namespace

void SetInvokeLaterTarget(UIDeferredWork* work)
{
    ScopedLock scoped(TargetLock());
    s_target = work;
}

bool PostInvokeLater(const Delegate<void()>& call)
{
    ScopedLock scoped(TargetLock());
    if (s_target == nullptr)
        return false;
    s_target->InvokeLater(call);
    return true;
}

UIDeferredWork::UIDeferredWork()
{
    // The queues are swapped with their running halves each cycle: both halves keep room for the
    // events a busy frame queues (animations ending, an animation's keyframe scripts), so such a
    // frame makes nothing.
    constexpr size_t c_room = 64;
    m_scriptEventQueue.reserve(c_room);
    m_scriptEventsRunning.reserve(c_room);
    m_eventQueue.reserve(c_room);
    m_eventsRunning.reserve(c_room);
    m_temporaryEventQueue.reserve(c_room);
    m_temporaryEventsRunning.reserve(c_room);
}

UIDeferredWork::~UIDeferredWork()
{
    Clear();
}

void UIDeferredWork::AddScriptEventToQueue(Component* component, CRUDScript* script,
                                           const SmartPtr<ReferenceCounter>& scriptOwner)
{
    m_scriptEventQueue.emplace_back();
    ScriptEventPair& pair = m_scriptEventQueue.back();
    pair.component.Set(component);
    pair.script = script;
    pair.scriptOwner = scriptOwner;
}

void UIDeferredWork::AddEventToQueue(UIEventBase* event)
{
    m_eventQueue.emplace_back();
    QueuedEvent& queued = m_eventQueue.back();
    queued.event = event;
    Component* parent = event ? event->GetParent() : nullptr;
    queued.parent.Set(parent);
    queued.hadParent = parent != nullptr;
}

void UIDeferredWork::AddTemporaryEventToQueue(UIDeferredEvent* event)
{
    AddEventToQueue(event);
    m_temporaryEventQueue.push_back(event);
}

void UIDeferredWork::InvokeLater(const Delegate<void()>& call)
{
    ScopedLock scoped(m_invokeLaterLock);
    m_invokeLaterQueue.push_back(call);
}

void UIDeferredWork::RunScenePasses()
{
    for (unsigned int cycle = 0; cycle < c_maxCycles && !m_scriptEventQueue.empty(); ++cycle)
    {
        m_scriptEventsRunning.swap(m_scriptEventQueue);
        for (ScriptEventPair& pair : m_scriptEventsRunning)
        {
            if (pair.component && pair.script)
                pair.Call();
            pair.component.Set(nullptr);
            pair.script = nullptr;
            pair.scriptOwner = nullptr;
        }
        m_scriptEventsRunning.clear();
    }
    for (unsigned int cycle = 0; cycle < c_maxCycles && !m_eventQueue.empty(); ++cycle)
    {
        m_eventsRunning.swap(m_eventQueue);
        for (QueuedEvent& queued : m_eventsRunning)
        {
            UIEventBase* current = queued.event;
            const bool gone = queued.hadParent && !queued.parent;
            queued.event = nullptr;
            queued.parent.Set(nullptr);
            if (current == nullptr)
                continue;
            if (!gone)
            {
                current->Call();
                continue;
            }
            // Only the temporary ones are still safe to touch: the queue owns them.
            for (UIDeferredEvent* temporary : m_temporaryEventQueue)
            {
                if (temporary == current)
                    temporary->MarkDropped();
            }
        }
        m_eventsRunning.clear();
    }
    // A temporary event still waiting for its call is held back, not deleted unrun: it stays in
    // the event queue and is deleted in the update that runs it.
    std::vector<UIDeferredEvent*> held;
    for (unsigned int cycle = 0; cycle < c_maxCycles && !m_temporaryEventQueue.empty(); ++cycle)
    {
        m_temporaryEventsRunning.swap(m_temporaryEventQueue);
        for (UIDeferredEvent*& event : m_temporaryEventsRunning)
        {
            UIDeferredEvent* current = event;
            event = nullptr;
            if (current == nullptr)
                continue;
            if (current->IsDone())
                delete current;
            else
                held.push_back(current);
        }
        m_temporaryEventsRunning.clear();
    }
    m_temporaryEventQueue.insert(m_temporaryEventQueue.begin(), held.begin(), held.end());
}

void UIDeferredWork::RunInvokeLater()
{
    m_invokeLaterRunning.clear();
    // What the last update could not reach runs first, in the order it was queued.
    std::vector<Delegate<void()>> carried;
    carried.swap(m_invokeLaterCarried);
    unsigned int cycle = 0;
    if (!carried.empty())
    {
        for (const Delegate<void()>& call : carried)
        {
            if (!call.IsEmpty())
                call();
        }
        ++cycle;
    }
    for (;; ++cycle)
    {
        {
            ScopedLock scoped(m_invokeLaterLock);
            m_invokeLaterRunning.swap(m_invokeLaterQueue);
        }
        if (m_invokeLaterRunning.empty())
            break;
        if (cycle >= c_maxCycles)
        {
            // Carried over rather than dropped: the cycle limit is there to bound the frame, and a
            // call that silently never ran (a screen shown, a component released) would leave its
            // poster waiting for good. The carried calls run first in the next update.
            m_invokeLaterCarried.swap(m_invokeLaterRunning);
            break;
        }
        for (const Delegate<void()>& call : m_invokeLaterRunning)
        {
            if (!call.IsEmpty())
                call();
        }
        m_invokeLaterRunning.clear();
    }
}

void UIDeferredWork::ForgetComponent(const Component* component)
{
    for (std::vector<ScriptEventPair>* pairs : {&m_scriptEventQueue, &m_scriptEventsRunning})
    {
        for (ScriptEventPair& pair : *pairs)
        {
            if (pair.component.Get() == component)
                pair.component.Set(nullptr);
        }
    }
    for (std::vector<QueuedEvent>* events : {&m_eventQueue, &m_eventsRunning})
    {
        for (QueuedEvent& queued : *events)
        {
            if (queued.event == nullptr || queued.event->GetParent() != component)
                continue;
            // Temporary events are owned here and stay until their pass deletes them, unrun.
            auto temporary = std::find(m_temporaryEventQueue.begin(), m_temporaryEventQueue.end(), queued.event);
            if (temporary != m_temporaryEventQueue.end())
                (*temporary)->MarkDropped();
            queued.event = nullptr;
            queued.parent.Set(nullptr);
        }
    }
    for (UIDeferredEvent* event : m_temporaryEventQueue)
    {
        if (event && event->GetParent() == component)
            event->SetParent(nullptr);
    }
}

void UIDeferredWork::Clear()
{
    m_scriptEventQueue.clear();
    m_scriptEventsRunning.clear();
    m_eventQueue.clear();
    m_eventsRunning.clear();
    for (UIDeferredEvent* event : m_temporaryEventQueue)
        delete event;
    for (UIDeferredEvent* event : m_temporaryEventsRunning)
        delete event;
    m_temporaryEventQueue.clear();
    m_temporaryEventsRunning.clear();
    std::vector<Delegate<void()>> dropped;
    {
        ScopedLock scoped(m_invokeLaterLock);
        dropped.swap(m_invokeLaterQueue);
    }
    m_invokeLaterRunning.clear();
    m_invokeLaterCarried.clear();
}

size_t UIDeferredWork::GetPendingInvokeLaterCount()
{
    ScopedLock scoped(m_invokeLaterLock);
    return m_invokeLaterQueue.size() + m_invokeLaterCarried.size();
}
} // namespace Lattice
} // namespace Plinth
