#pragma once

#include "engine/core/reference_counter.h"

#include <utility>

namespace Plinth
{
// An intrusive strong pointer to an object deriving (virtually) from ReferenceCounter. The count
// lives in the object, so copies may be made and dropped on any thread; one SmartPtr variable is
// not itself safe against concurrent writers.
template <typename T>
class SmartPtr
{
public:
    SmartPtr() = default;
    SmartPtr(T* object) : m_ptr(object) { _AddRef(object); }
    SmartPtr(const SmartPtr& other) : m_ptr(other.m_ptr) { _AddRef(m_ptr); }
    SmartPtr(SmartPtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <typename U>
    SmartPtr(const SmartPtr<U>& other) : m_ptr(other.GetPtr())
    {
        _AddRef(m_ptr);
    }
    ~SmartPtr() { Clear(); }

    SmartPtr& operator=(const SmartPtr& other)
    {
        SetPtrCast(other.m_ptr);
        return *this;
    }
    SmartPtr& operator=(SmartPtr&& other) noexcept
    {
        if (this != &other)
        {
            T* previous = __atomic_exchange_n(&m_ptr, other.m_ptr, __ATOMIC_SEQ_CST);
            other.m_ptr = nullptr;
            _Release(previous);
        }
        return *this;
    }
    template <typename U>
    SmartPtr& operator=(const SmartPtr<U>& other)
    {
        SetPtrCast(other.GetPtr());
        return *this;
    }
    SmartPtr& operator=(T* object)
    {
        SetPtrCast(object);
        return *this;
    }

    // The new object gains its reference before the old one loses its own, so assigning a
    // pointer to itself (or to an object the old one owns) never destroys it on the way.
    template <typename U>
    void SetPtrCast(U* object)
    {
        T* typed = object;
        _AddRef(typed);
        T* previous = __atomic_exchange_n(&m_ptr, typed, __ATOMIC_SEQ_CST);
        _Release(previous);
    }

    void Clear()
    {
        T* previous = __atomic_exchange_n(&m_ptr, static_cast<T*>(nullptr), __ATOMIC_SEQ_CST);
        _Release(previous);
    }

    T* GetPtr() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    template <typename U>
    bool operator==(const SmartPtr<U>& other) const
    {
        return m_ptr == other.GetPtr();
    }
    bool operator==(const T* object) const { return m_ptr == object; }

private:
    static void _AddRef(T* object);
    static void _Release(T* object);

    T* m_ptr = nullptr;
};

template <typename T>
void SmartPtr<T>::_AddRef(T* object)
{
    if (object != nullptr)
        const_cast<ReferenceCounter*>(static_cast<const ReferenceCounter*>(object))->AddRef();
}

template <typename T>
void SmartPtr<T>::_Release(T* object)
{
    if (object != nullptr)
        const_cast<ReferenceCounter*>(static_cast<const ReferenceCounter*>(object))->Release();
}
} // namespace Plinth
