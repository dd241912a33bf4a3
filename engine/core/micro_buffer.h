#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

namespace Plinth
{

// A small-buffer array: up to N elements live inside the object, more go to a heap block. The in-place
// array and the heap pointer/capacity share the same bytes, so the count alone tells which one is live.
// Elements are copied byte-wise, hence the trivially-copyable requirement.
template <typename T, unsigned int N>
class MicroBuffer
{
    static_assert(N > 0, "MicroBuffer needs room for at least one element in place");
    static_assert(std::is_trivially_copyable_v<T>, "MicroBuffer copies its elements byte-wise");

public:
    constexpr MicroBuffer() : m_count(0), m_local{} {}

    // Starts with `count` (at most N) zero-filled elements in place; usable in constant initialisation.
    constexpr explicit MicroBuffer(unsigned int count) : m_count(count <= N ? count : 0), m_local{} {}

    MicroBuffer(const MicroBuffer& other) : m_count(0), m_local{}
    {
        Resize(other.m_count, 0);
        CopyElements(GetPtr(), other.GetPtr(), other.m_count);
    }

    MicroBuffer(MicroBuffer&& other) noexcept : m_count(0), m_local{} { TakeOver(other); }

    MicroBuffer& operator=(const MicroBuffer& other)
    {
        if (this != &other)
        {
            Resize(other.m_count, 0);
            CopyElements(GetPtr(), other.GetPtr(), other.m_count);
        }
        return *this;
    }

    MicroBuffer& operator=(MicroBuffer&& other) noexcept
    {
        if (this != &other)
        {
            Resize(0, 0);
            TakeOver(other);
        }
        return *this;
    }

    ~MicroBuffer() { Resize(0, 0); }

    unsigned int GetCount() const { return m_count; }
    T* GetPtr() { return m_count <= N ? m_local : m_heap.ptr; }
    const T* GetPtr() const { return m_count <= N ? m_local : m_heap.ptr; }
    T& operator[](unsigned int index) { return GetPtr()[index]; }
    const T& operator[](unsigned int index) const { return GetPtr()[index]; }

    // True while the elements are held inside the object.
    bool IsInPlace() const { return m_count <= N; }
    // Capacity of the heap block in elements; 0 while the elements are in place.
    unsigned int GetHeapCapacity() const { return m_count <= N ? 0u : m_heap.capacity; }

    // Changes the count. There is no growth factor: a heap block is kept only while
    // newCount < capacity <= newCount + slack, otherwise it is replaced by one of exactly newCount elements.
    // Elements beyond the old count are not initialised.
    void Resize(unsigned int newCount, unsigned int slack)
    {
        if (newCount == m_count)
        {
            return;
        }
        if (m_count <= N && newCount <= N)
        {
            m_count = newCount;
            return;
        }
        if (m_count > N && newCount <= N)
        {
            T* block = m_heap.ptr;
            CopyElements(m_local, block, newCount);
            delete[] block;
            m_count = newCount;
            return;
        }
        if (m_count <= N)
        {
            T* block = new T[newCount];
            CopyElements(block, m_local, m_count);
            m_heap.ptr = block;
            m_heap.capacity = newCount;
            m_count = newCount;
            return;
        }
        const unsigned long long capacity = m_heap.capacity;
        const bool keep =
            newCount < capacity && capacity <= static_cast<unsigned long long>(newCount) + slack;
        if (!keep)
        {
            T* block = new T[newCount];
            CopyElements(block, m_heap.ptr, m_count < newCount ? m_count : newCount);
            delete[] m_heap.ptr;
            m_heap.ptr = block;
            m_heap.capacity = newCount;
        }
        m_count = newCount;
    }

private:
    static void CopyElements(T* to, const T* from, unsigned int count)
    {
        if (count != 0)
        {
            std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(T) * count);
        }
    }

    // Leaves `other` empty (count 0, in place); this object must hold nothing on the heap.
    void TakeOver(MicroBuffer& other)
    {
        if (other.m_count <= N)
        {
            CopyElements(m_local, other.m_local, other.m_count);
        }
        else
        {
            m_heap = other.m_heap;
        }
        m_count = other.m_count;
        other.m_count = 0;
    }

    struct HeapBlock
    {
        T* ptr;
        unsigned int capacity;
    };

    unsigned int m_count;
    union
    {
        T m_local[N];
        HeapBlock m_heap;
    };
};

} // namespace Plinth
