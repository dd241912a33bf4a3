#pragma once

#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"

#include <sched.h>

namespace Plinth
{
// A reference that does not keep its object alive. It shares the object's weak record, whose
// alive count the object's last release clears before the object is deleted; locking raises that
// count for the moment it takes a strong reference, so the two cannot cross.
template <typename T>
class WeakPtr
{
public:
    WeakPtr() = default;
    WeakPtr(T* object) { Set(object); }
    WeakPtr(const SmartPtr<T>& object) { Set(object.GetPtr()); }
    WeakPtr(const WeakPtr&) = default;
    WeakPtr& operator=(const WeakPtr&) = default;

    WeakPtr& operator=(T* object)
    {
        Set(object);
        return *this;
    }
    WeakPtr& operator=(const SmartPtr<T>& object)
    {
        Set(object.GetPtr());
        return *this;
    }

    // The caller must hold the object alive (a strong reference) while pointing at it.
    void Set(T* object)
    {
        if (object == nullptr)
        {
            Reset();
            return;
        }
        ReferenceCounter* counter =
            const_cast<ReferenceCounter*>(static_cast<const ReferenceCounter*>(object));
        m_record = counter->_GetWeakRecord();
        m_ptr = object;
    }

    // A strong reference to the object, or null when it is gone.
    SmartPtr<T> Lock() const
    {
        __WeakReferenceData* record = m_record.GetPtr();
        if (record == nullptr)
            return SmartPtr<T>();
        unsigned alive = Interlocked::Load(&record->m_aliveCount);
        for (;;)
        {
            if (alive == 0)
                return SmartPtr<T>();
            if ((alive & __WeakReferenceData::c_deciding) != 0)
            {
                // The last release is deciding; it settles in a few instructions.
                sched_yield();
                alive = Interlocked::Load(&record->m_aliveCount);
                continue;
            }
            const unsigned found = Interlocked::CAS(&record->m_aliveCount, alive + 1, alive);
            if (found == alive)
                break;
            alive = found;
        }
        SmartPtr<T> strong(m_ptr);
        Interlocked::Decrement(&record->m_aliveCount);
        return strong;
    }

    bool IsValid() const
    {
        __WeakReferenceData* record = m_record.GetPtr();
        return record != nullptr && Interlocked::Load(&record->m_aliveCount) != 0;
    }

    void Reset()
    {
        m_record.Clear();
        m_ptr = nullptr;
    }

    // The object pointed at, alive or not; only for identity, never for access.
    T* GetRawPtr() const { return m_ptr; }

private:
    T* m_ptr = nullptr;
    SmartPtr<__WeakReferenceData> m_record;
};
} // namespace Plinth
