#pragma once

#include "engine/core/critical_section.h"

#include <cstdint>

namespace Plinth
{
// An intrusive registry: every object of T links itself into one process-wide list once its
// constructors have all run. Constructors announce how many steps remain (the counter) and each
// takes its step with AutoInstanceDecrementDelayedAdd, so an object joins only when complete.
// Counter values: above 0 steps remain, 0 in the list, -1 removed for good.
template <typename T>
class AutoInstanceList
{
public:
    struct Shared
    {
        CriticalSection m_lock;
        T* m_head = nullptr;
    };

    // Never destroyed: objects that other statics hold (the texture manager's placeholder) leave
    // the list while the process exits, after a static list would already have gone.
    static Shared& __AutoInstanceList_GetShared()
    {
        static Shared* const shared = new Shared();
        return *shared;
    }

    void AutoInstanceDecrementDelayedAdd()
    {
        const int32_t old = m_autoInstanceDelayedAdd;
        --m_autoInstanceDelayedAdd;
        if (m_autoInstanceDelayedAdd == 0)
        {
            if (old < 1)
                return;
            Shared& shared = __AutoInstanceList_GetShared();
            shared.m_lock.Enter();
            m_autoInstanceNext = shared.m_head;
            shared.m_head = static_cast<T*>(this);
            shared.m_lock.Leave();
        }
        else if (old < 1)
        {
            // A removed object never joins again.
            m_autoInstanceDelayedAdd = 0;
        }
    }

    void AutoInstanceListRemoveFromList()
    {
        if (m_autoInstanceDelayedAdd != 0)
            return;
        m_autoInstanceDelayedAdd = -1;
        Shared& shared = __AutoInstanceList_GetShared();
        shared.m_lock.Enter();
        T** link = &shared.m_head;
        while (*link != nullptr && *link != static_cast<T*>(this))
            link = &(*link)->m_autoInstanceNext;
        if (*link != nullptr)
            *link = m_autoInstanceNext;
        m_autoInstanceNext = nullptr;
        shared.m_lock.Leave();
    }

    // Whether the object is linked in; walks the list under its lock, for tests and diagnostics.
    bool AutoInstanceIsListed() const
    {
        Shared& shared = __AutoInstanceList_GetShared();
        shared.m_lock.Enter();
        bool found = false;
        for (const T* item = shared.m_head; item != nullptr && !found; item = item->m_autoInstanceNext)
            found = item == static_cast<const T*>(this);
        shared.m_lock.Leave();
        return found;
    }

    T* m_autoInstanceNext = nullptr;
    int32_t m_autoInstanceDelayedAdd = 0;

protected:
    explicit AutoInstanceList(int32_t delayedAdds) : m_autoInstanceDelayedAdd(delayedAdds) {}
    ~AutoInstanceList() = default;
    AutoInstanceList(const AutoInstanceList&) = delete;
    AutoInstanceList& operator=(const AutoInstanceList&) = delete;
};

// A GPU resource that would be told when the graphics device is lost and when it comes back.
// The list is a registry only; nothing walks it to raise the two calls.
template <typename Device>
class DeviceResource : public AutoInstanceList<DeviceResource<Device>>
{
public:
    // delayedAdds: how many AutoInstanceDecrementDelayedAdd calls the constructors of the
    // derived classes will make before the object joins the list.
    explicit DeviceResource(int32_t delayedAdds) : AutoInstanceList<DeviceResource<Device>>(delayedAdds) {}
    virtual ~DeviceResource() { this->AutoInstanceListRemoveFromList(); }

    virtual void DeviceLost(Device* device) = 0;
    virtual void DeviceReset(Device* device) = 0;
};
} // namespace Plinth
