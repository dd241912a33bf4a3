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

UIDeferredWork::~UIDeferredWork()
{
    Clear();
}

void UIDeferredWork::AddScriptEventToQueue(Component* component, CRUDScript* script)
{
    m_scriptEventQueue.push_back(ScriptEventPair{component, script});
}

void UIDeferredWork::AddEventToQueue(UIEventBase* event)
{
    m_eventQueue.push_back(event);
}

void UIDeferredWork::AddTemporaryEventToQueue(UIDeferredEvent* event)
{
    m_eventQueue.push_back(event);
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
            pair = ScriptEventPair();
        }
        m_scriptEventsRunning.clear();
    }
    for (unsigned int cycle = 0; cycle < c_maxCycles && !m_eventQueue.empty(); ++cycle)
    {
        m_eventsRunning.swap(m_eventQueue);
        for (UIEventBase*& event : m_eventsRunning)
        {
            UIEventBase* current = event;
            event = nullptr;
            if (current)
                current->Call();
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
            if (current->HasBeenCalled())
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
            if (pair.component == component)
                pair = ScriptEventPair();
        }
    }
    for (std::vector<UIEventBase*>* events : {&m_eventQueue, &m_eventsRunning})
    {
        for (UIEventBase*& event : *events)
        {
            // Temporary events are owned here and stay until their pass deletes them.
            if (event && event->GetParent() == component &&
                std::find(m_temporaryEventQueue.begin(), m_temporaryEventQueue.end(), event) ==
                    m_temporaryEventQueue.end())
                event = nullptr;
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
