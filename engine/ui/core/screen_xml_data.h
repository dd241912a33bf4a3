#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"
#include "engine/core/delegate_event.h"
#include "engine/core/job.h"
#include "engine/core/smart_ptr.h"
#include "engine/ui/core/entity_weak_ptr.h"

namespace Plinth
{
class ComponentInstantiationDefinition;
class ComponentScreen;
class UserInterfaceManager;

namespace Lattice
{
class ScreenXmlData;

namespace Async
{
// Loads one screen record on the worker that picks it up. A job runs once, so every asynchronous
// request of a record that is not loading gets a job of its own.
class LoadScreenJob : public Job
{
public:
    LoadScreenJob(ScreenXmlData& record, UserInterfaceManager& manager) : m_record(record), m_manager(manager) {}
    void Begin() override;

private:
    ScreenXmlData& m_record;
    UserInterfaceManager& m_manager;
};
} // namespace Async

// One per screen name ever requested, owned by the manager's record map until the screen is removed
// or the manager shuts down.
class ScreenXmlData
{
public:
    enum State : int
    {
        New = 0,
        Queued = 1,
        Loading = 2,
        Loaded = 3,
        Failed = 4,
    };
    using Callback = Delegate<void(ScreenXmlData&)>;
    using Event = DelegateEvent<void(ScreenXmlData&)>;

    ScreenXmlData() = default;
    ScreenXmlData(const ScreenXmlData&) = delete;
    ScreenXmlData& operator=(const ScreenXmlData&) = delete;

    // The loading thread writes the state while the main thread reads it.
    int GetState() const { return __atomic_load_n(&m_state, __ATOMIC_ACQUIRE); }
    void SetState(int state) { __atomic_store_n(&m_state, state, __ATOMIC_RELEASE); }
    // Only one thread moves a queued record on to loading.
    bool TryChangeState(int& expected, int state)
    {
        return __atomic_compare_exchange_n(&m_state, &expected, state, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    }
    // Null until loaded, and again once the screen has been destroyed by any path.
    ComponentScreen* GetScreen() const { return m_screen.Get(); }
    void SetScreen(ComponentScreen* screen) { m_screen.Set(screen); }

    AsciiString m_name;
    AsciiString m_fileName;
    AsciiString m_cartPath;
    ComponentInstantiationDefinition* m_definition = nullptr;
    SmartPtr<Async::LoadScreenJob> m_loadJob;
    int m_enableWhenLoaded = 0;
    // One-shot: fired when the load is announced, then emptied.
    Event m_onLoaded;
    // One-shot: fired by the screen when its transition in ends, then emptied.
    Event m_onTransitionInComplete;
    Event m_onTransitionOutComplete;
    Event m_fourthEvent;

private:
    int m_state = New;
    GameCore::GameCoreEntityWeakPtr<ComponentScreen> m_screen;
};
} // namespace Lattice
} // namespace Plinth
