#include "engine/core/reference_counter.h"

#include "engine/core/smart_ptr.h"
#include "engine/core/type_info.h"

PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::ReferenceCounter, Plinth::__WeakReferenceData, Plinth::LuaObjectHandle)

namespace Plinth
{
ReferenceCounter::~ReferenceCounter()
{
    // Reached with a record only when the object was destroyed without going through Release
    // (a member or stack object): weak pointers must still see it gone.
    __WeakReferenceData* record = static_cast<__WeakReferenceData*>(
        Interlocked::Swap(reinterpret_cast<void* volatile*>(&m_weakRecord), nullptr));
    if (record != nullptr)
    {
        Interlocked::Store(&record->m_aliveCount, 0u);
        record->Release();
    }
}

unsigned ReferenceCounter::AddRef()
{
    const unsigned count = Interlocked::Increment(&m_refCount);
    if (count == 1)
        OnFirstAddRef();
    return count;
}

unsigned ReferenceCounter::Release()
{
    // While other strong references remain, dropping this one needs no more than the count.
    unsigned count = Interlocked::Load(&m_refCount);
    while (count > 1)
    {
        const unsigned found = Interlocked::CAS(&m_refCount, count - 1, count);
        if (found == count)
            return count - 1;
        count = found;
    }

    // This is the only strong reference. A record can only be made through a strong reference, so
    // without one now there never will be one, and nothing else can reach the object.
    __WeakReferenceData* record = static_cast<__WeakReferenceData*>(
        Interlocked::Load(reinterpret_cast<void* const volatile*>(&m_weakRecord)));
    if (record == nullptr)
    {
        Interlocked::Store(&m_refCount, 0u);
        DeleteSelf();
        return 0;
    }

    // Once the count is 0 another thread may destroy the object at any moment, while this one still
    // works on the record: the extra reference keeps the record for this thread.
    SmartPtr<__WeakReferenceData> keepRecord(record);
    count = Interlocked::Decrement(&m_refCount);
    if (count != 0)
        return count;

    // A weak lock may run from start to end between the decrement above and the alive count being
    // cleared, and leave the object referenced again. So the object is destroyed only by the one
    // thread holding the "deciding" mark on the alive count, which keeps new locks off while it
    // looks at the count once more.
    unsigned alive = Interlocked::Load(&record->m_aliveCount);
    for (;;)
    {
        if (alive == 0)
            return 0;
        if ((alive & __WeakReferenceData::c_deciding) != 0)
        {
            // Another release is deciding: ask it to look again, since this release may be the
            // last. Its object is not touched by this thread any more.
            const unsigned found =
                Interlocked::CAS(&record->m_aliveCount, alive | __WeakReferenceData::c_decideAgain, alive);
            if (found == alive)
                return 1u;
            alive = found;
            continue;
        }
        if (alive != 1)
        {
            // A lock is in progress: it takes its own reference, and the object's fate is decided
            // on that reference's release.
            return 1u;
        }
        const unsigned found = Interlocked::CAS(&record->m_aliveCount, __WeakReferenceData::c_deciding, 1u);
        if (found == 1u)
            break;
        alive = found;
    }

    for (;;)
    {
        const unsigned now = Interlocked::Load(&m_refCount);
        if (now == 0)
            break;
        // Revived by a lock: hand the object back to the weak pointers, unless a release that may
        // have been the last asked for another look in the meantime.
        if (Interlocked::CAS(&record->m_aliveCount, 1u, __WeakReferenceData::c_deciding) ==
            __WeakReferenceData::c_deciding)
            return now;
        Interlocked::Store(&record->m_aliveCount, __WeakReferenceData::c_deciding);
    }
    Interlocked::Store(&record->m_aliveCount, 0u);
    Interlocked::Store(reinterpret_cast<void* volatile*>(&m_weakRecord), nullptr);
    record->Release();
    DeleteSelf();
    return 0;
}

__WeakReferenceData* ReferenceCounter::_GetWeakRecord()
{
    void* volatile* slot = reinterpret_cast<void* volatile*>(&m_weakRecord);
    void* installed = Interlocked::Load(slot);
    if (installed == nullptr)
    {
        __WeakReferenceData* record = new __WeakReferenceData();
        record->AddRef();
        Interlocked::Store(&record->m_aliveCount, 1u);
        installed = Interlocked::CAS(slot, record, nullptr);
        if (installed == nullptr)
            installed = record;
        else
            record->Release();
    }
    return static_cast<__WeakReferenceData*>(installed);
}

void LuaObjectHandle::Set(ReferenceCounter* object)
{
    if (object != nullptr)
        object->AddRef();
    ReferenceCounter* previous = m_object;
    m_object = object;
    if (previous != nullptr)
        previous->Release();
}

void LuaObjectHandle::Clear()
{
    ReferenceCounter* previous = m_object;
    m_object = nullptr;
    if (previous != nullptr)
        previous->Release();
}
} // namespace Plinth
