#pragma once

#include "engine/core/critical_section.h"
#include "engine/core/delegate.h"
#include "engine/ui/core/ui_event_base.h"

#include <vector>

namespace Plinth
{
class Component;

// A deferred action dressed as a UI event, so it can wait in the manager's event queues.
class UIDeferredEvent : public UIEventBase
{
public:
    using Action = Delegate<bool()>;

    explicit UIDeferredEvent(const Action& action, Component* parent = nullptr)
        : UIEventBase(parent), m_action(action)
    {
    }

    bool Call() override;
    bool HasBeenCalled() const { return m_called; }

private:
    Action m_action;
    bool m_called = false;
};

// A script to run for a component, queued by an animation key.
struct ScriptEventPair
{
    Component* component = nullptr;
    Lattice::CRUDScript* script = nullptr;
    bool Call() const { return script->Call(component); }
};

namespace Lattice
{
// The work the user-interface manager must not run where it is triggered. The scene passes run
// inside its scene update; the invoke-later batches near the end of its update. Each pass runs at
// most sixteen cycles per update, so work that keeps queueing more cannot hold the frame; what is
// left over runs first in the next update.
class UIDeferredWork
{
public:
    static constexpr unsigned int c_maxCycles = 16;

    UIDeferredWork() = default;
    ~UIDeferredWork();
    UIDeferredWork(const UIDeferredWork&) = delete;
    UIDeferredWork& operator=(const UIDeferredWork&) = delete;

    void AddScriptEventToQueue(Component* component, CRUDScript* script);
    // Events owned elsewhere, each called once.
    void AddEventToQueue(UIEventBase* event);
    // Called like the others, then deleted: the queue takes ownership.
    void AddTemporaryEventToQueue(UIDeferredEvent* event);
    // Any thread.
    void InvokeLater(const Delegate<void()>& call);

    // The three scene passes, in order: script events, events, temporary events.
    void RunScenePasses();
    void RunInvokeLater();
    // A component being deleted leaves every queue.
    void ForgetComponent(const Component* component);
    // Runs nothing: drops the queued work and deletes the temporary events.
    void Clear();

    size_t GetPendingInvokeLaterCount();
    size_t GetPendingTemporaryEventCount() const { return m_temporaryEventQueue.size(); }

private:
    std::vector<ScriptEventPair> m_scriptEventQueue;
    std::vector<ScriptEventPair> m_scriptEventsRunning;
    std::vector<UIEventBase*> m_eventQueue;
    std::vector<UIEventBase*> m_eventsRunning;
    std::vector<UIDeferredEvent*> m_temporaryEventQueue;
    std::vector<UIDeferredEvent*> m_temporaryEventsRunning;
    CriticalSection m_invokeLaterLock;
    std::vector<Delegate<void()>> m_invokeLaterQueue;
    std::vector<Delegate<void()>> m_invokeLaterRunning;
    // Calls swapped in after the last batch an update may run; the next update runs them first.
    std::vector<Delegate<void()>> m_invokeLaterCarried;
};

// Where InvokeLater calls from anywhere go: the deferred work of the live manager, or nowhere once
// it has shut down, so a late completion from a worker is dropped without touching the manager.
void SetInvokeLaterTarget(UIDeferredWork* work);
bool PostInvokeLater(const Delegate<void()>& call);
} // namespace Lattice
} // namespace Plinth
