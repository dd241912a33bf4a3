#pragma once

#include "engine/core/critical_section.h"
#include "engine/core/delegate.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/ui/core/entity_weak_ptr.h"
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
    // Its component went before its turn came: it will never run, and may be deleted.
    void MarkDropped() { m_dropped = true; }
    bool IsDone() const { return m_called || m_dropped; }

private:
    Action m_action;
    bool m_called = false;
    bool m_dropped = false;
};

namespace Lattice
{
// A weak reference to a component that queues may copy: each copy joins the component's list of
// weak references, so all of them read null once the component is on its way out.
class QueuedComponentRef : public GameCore::GameCoreEntityWeakPtr<Component>
{
public:
    QueuedComponentRef() = default;
    explicit QueuedComponentRef(Component* component) { Set(component); }
    QueuedComponentRef(const QueuedComponentRef& other) : GameCore::GameCoreEntityWeakPtr<Component>()
    {
        Set(other.Get());
    }
    QueuedComponentRef& operator=(const QueuedComponentRef& other)
    {
        if (this != &other)
            Set(other.Get());
        return *this;
    }
};
} // namespace Lattice

// A script to run for a component, queued by an animation key. The component is held weakly, so a
// component deleted while the script waits (work left for the next update, say) drops it unrun;
// the owner of the script, when given, is kept alive until the script has run.
struct ScriptEventPair
{
    Lattice::QueuedComponentRef component;
    Lattice::CRUDScript* script = nullptr;
    SmartPtr<ReferenceCounter> scriptOwner;
    bool Call() const { return script->Call(component.Get()); }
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

    UIDeferredWork();
    ~UIDeferredWork();
    UIDeferredWork(const UIDeferredWork&) = delete;
    UIDeferredWork& operator=(const UIDeferredWork&) = delete;

    void AddScriptEventToQueue(Component* component, CRUDScript* script,
                               const SmartPtr<ReferenceCounter>& scriptOwner = SmartPtr<ReferenceCounter>());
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

    size_t GetPendingScriptEventCount() const { return m_scriptEventQueue.size(); }

private:
    // An event of a component is held with a weak reference to that component: one whose component
    // has gone since it was queued is dropped unrun. Events queued without a component always run.
    struct QueuedEvent
    {
        UIEventBase* event = nullptr;
        QueuedComponentRef parent;
        bool hadParent = false;
    };

    std::vector<ScriptEventPair> m_scriptEventQueue;
    std::vector<ScriptEventPair> m_scriptEventsRunning;
    std::vector<QueuedEvent> m_eventQueue;
    std::vector<QueuedEvent> m_eventsRunning;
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
