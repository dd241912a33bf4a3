#pragma once

#include <cstdint>
#include <utility>

namespace Aerie
{

class RefCounted;

// One node of a target's weak-link list. The target clears every node when it is destroyed, so a
// non-owning link can never dangle.
class WeakLink
{
public:
    WeakLink() = default;
    WeakLink(const WeakLink&) = delete;
    WeakLink& operator=(const WeakLink&) = delete;
    ~WeakLink() { Detach(); }

    void Attach(RefCounted* target);
    void Detach();
    RefCounted* GetTarget() const { return m_target; }
    WeakLink* GetNext() const { return m_next; }

private:
    friend class RefCounted;

    RefCounted* m_target = nullptr;
    WeakLink* m_prev = nullptr;
    WeakLink* m_next = nullptr;
};

// Base of every library object: a plain reference count that starts at 0 (the creator adds the first
// reference) and the head of the list of weak links that point at the object.
class RefCounted
{
public:
    RefCounted() = default;
    // A copy is a new object: it starts unreferenced and nothing links to it yet.
    RefCounted(const RefCounted&) {}
    RefCounted& operator=(const RefCounted&) { return *this; }
    virtual ~RefCounted();

    virtual int32_t AddRef();
    // Deletes the object when the last reference goes; the count is parked at -2 while it dies so
    // that a stray AddRef/Release pair during destruction cannot delete it twice.
    virtual int32_t Release();
    virtual int32_t GetRefCount() const;
    virtual WeakLink* GetWeakList() const;
    virtual void SetWeakList(WeakLink* head);

private:
    int32_t m_refCount = 0;
    WeakLink* m_weakList = nullptr;
};

// Owning link: holds one reference to its target.
template <typename T>
class StrongPtr
{
public:
    StrongPtr() = default;
    StrongPtr(T* target) : m_target(target)
    {
        if (m_target)
            m_target->AddRef();
    }
    StrongPtr(const StrongPtr& other) : StrongPtr(other.m_target) {}
    StrongPtr(StrongPtr&& other) noexcept : m_target(std::exchange(other.m_target, nullptr)) {}
    ~StrongPtr()
    {
        if (m_target)
            m_target->Release();
    }

    StrongPtr& operator=(T* target)
    {
        // Reference the new target before releasing the old one: the old one may own the new one.
        if (target)
            target->AddRef();
        T* old = std::exchange(m_target, target);
        if (old)
            old->Release();
        return *this;
    }
    StrongPtr& operator=(const StrongPtr& other) { return *this = other.m_target; }
    StrongPtr& operator=(StrongPtr&& other) noexcept
    {
        if (this != &other)
        {
            T* old = std::exchange(m_target, std::exchange(other.m_target, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }

    // Takes over a reference the caller already owns (a factory's result).
    static StrongPtr Adopt(T* target)
    {
        StrongPtr result;
        result.m_target = target;
        return result;
    }

    T* Get() const { return m_target; }
    T* operator->() const { return m_target; }
    T& operator*() const { return *m_target; }
    explicit operator bool() const { return m_target != nullptr; }

private:
    T* m_target = nullptr;
};

// Non-owning link that empties itself when its target is destroyed. T must derive from RefCounted.
template <typename T>
class WeakPtr
{
public:
    WeakPtr() = default;
    explicit WeakPtr(T* target) { Attach(target); }
    WeakPtr(const WeakPtr& other) { Attach(other.Get()); }
    WeakPtr& operator=(const WeakPtr& other)
    {
        Attach(other.Get());
        return *this;
    }
    WeakPtr& operator=(T* target)
    {
        Attach(target);
        return *this;
    }

    void Attach(T* target) { m_link.Attach(target); }
    void Detach() { m_link.Detach(); }
    T* Get() const { return static_cast<T*>(m_link.GetTarget()); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return m_link.GetTarget() != nullptr; }

private:
    WeakLink m_link;
};

} // namespace Aerie
