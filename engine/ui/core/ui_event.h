#pragma once

#include "engine/core/critical_section.h"
#include "engine/core/delegate_event.h"
#include "engine/ui/core/ui_event_base.h"
#include "engine/ui/core/ui_scene.h"

namespace Plinth
{
// A UI event whose listeners take Args. Most events never get a listener, so the list is made
// when the first one is added and lives as long as the event.
template <typename... Args>
class UIEvent : public UIEventBase
{
public:
    using DelegateType = Delegate<void(Args...)>;
    using DelegateList = DelegateEvent<void(Args...)>;

    UIEvent() = default;
    explicit UIEvent(Component* parent) : UIEventBase(parent) {}
    ~UIEvent() override { delete m_delegates; }

    // While the event is being raised, an added listener is first called by the next raise and a
    // removed one is no longer called; the list itself changes when the outermost raise ends.
    void AddDelegate(const DelegateType& listener)
    {
        if (m_delegates == nullptr)
            m_delegates = new DelegateList();
        m_delegates->Add(listener);
    }
    void RemoveDelegate(const DelegateType& listener)
    {
        if (m_delegates != nullptr)
            m_delegates->Remove(listener);
    }
    bool HasDelegateList() const { return m_delegates != nullptr; }
    unsigned int GetDelegateCount() const { return m_delegates ? m_delegates->GetListenerCount() : 0u; }

    // The script runs first and may stop the raise; the listeners then run under the scene lock
    // with the calling flag set, which makes component deletes wait for the delete queue.
    void Raise(Args... args)
    {
        if (AreEventsSuspended())
            return;
        if (!CallScript() || m_delegates == nullptr)
            return;
        CriticalSection& lock = Lattice::GetCriticalSectionUpdateScene();
        lock.Enter();
        const int wasCalling = s_isCalling;
        s_isCalling = 1;
        m_delegates->Dispatch(args...);
        s_isCalling = wasCalling;
        lock.Leave();
    }

private:
    DelegateList* m_delegates = nullptr;
};
} // namespace Plinth
