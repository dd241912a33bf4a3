#pragma once

#include "engine/core/delegate.h"

namespace Plinth
{
// A forward walk over items someone else owns. Enumerators are small and live in place inside an
// Enumerator value, so handing one out each frame costs no allocation.
template <typename T>
class IEnumerator
{
public:
    using Holder = StackAllocatedPointer<IEnumerator, 32u>;

    virtual ~IEnumerator() = default;
    // Advances to the next item; false once there is none (Current is then not valid).
    virtual bool MoveNext() = 0;
    virtual T& Current() const = 0;
    // Back to before the first item.
    virtual void Reset() = 0;
    virtual bool Equals(const IEnumerator& other) const = 0;
    virtual void Clone(Holder& target) const = 0;
    // Tells concrete enumerators apart for Equals (TypeInfo id).
    virtual unsigned GetTypeId() const = 0;
};

// A value holding one enumerator.
template <typename T>
class Enumerator
{
public:
    Enumerator() = default;
    template <typename E>
    explicit Enumerator(const E& enumerator)
    {
        m_holder.CopyConstruct(enumerator);
    }

    bool MoveNext() { return m_holder.Get() != nullptr && m_holder.Get()->MoveNext(); }
    T& Current() const { return m_holder.Get()->Current(); }
    void Reset()
    {
        if (m_holder.Get() != nullptr)
            m_holder.Get()->Reset();
    }
    bool Equals(const Enumerator& other) const
    {
        const IEnumerator<T>* mine = m_holder.Get();
        const IEnumerator<T>* theirs = other.m_holder.Get();
        if (mine == nullptr || theirs == nullptr)
            return mine == theirs;
        return mine->GetTypeId() == theirs->GetTypeId() && mine->Equals(*theirs);
    }
    Enumerator Clone() const { return *this; }

private:
    typename IEnumerator<T>::Holder m_holder;
};
} // namespace Plinth
