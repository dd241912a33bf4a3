#pragma once

#include <cstdint>
#include <new>

// A fixed array of objects handed out and taken back without allocating: the per-frame objects of
// the game (queued quads, list nodes, particles, spikes, chunks) come from pools made at start-up.
// Objects leave from the top of the free table and go back on top of it, so the last one given
// back is the next one handed out.
template <typename T>
class MemoryPool
{
public:
    MemoryPool() = default;
    ~MemoryPool() { Destroy(); }
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Makes count default-constructed objects, all available, the free table in array order.
    // False when the memory cannot be had; the pool is then empty. A pool made before is
    // destroyed first.
    bool Create(const char* name, uint64_t count)
    {
        Destroy();
        m_name = name != nullptr ? name : "";
        if (count == 0)
            return true;
        m_elements = new (std::nothrow) T[count];
        m_freeTable = new (std::nothrow) T*[count];
        if (m_elements == nullptr || m_freeTable == nullptr)
        {
            Destroy();
            return false;
        }
        for (uint64_t i = 0; i < count; ++i)
            m_freeTable[i] = &m_elements[i];
        m_freeCount = count;
        m_capacity = count;
        return true;
    }

    // Runs every object's destructor and frees the arrays.
    void Destroy()
    {
        delete[] m_elements;
        delete[] m_freeTable;
        m_elements = nullptr;
        m_freeTable = nullptr;
        m_freeCount = 0;
        m_capacity = 0;
    }

    // Null when every object is out.
    T* Take()
    {
        if (m_freeCount == 0)
            return nullptr;
        return m_freeTable[--m_freeCount];
    }

    // False, keeping nothing, for an object that is not one of this pool's or when every object
    // is already in: such a pointer belongs to the heap or was given back twice.
    bool Give(T* object)
    {
        if (!Contains(object) || m_freeCount >= m_capacity)
            return false;
        m_freeTable[m_freeCount++] = object;
        return true;
    }

    // Every object is available again at once, each exactly once, the free table in array order as
    // Create leaves it; what was handed out must not be used any more. Objects given back out of
    // the order they were taken in leave the table holding some of them more than once and others
    // not at all, so the table is laid anew rather than only counted full.
    void Reset()
    {
        for (uint64_t i = 0; i < m_capacity; ++i)
            m_freeTable[i] = &m_elements[i];
        m_freeCount = m_capacity;
    }

    bool Contains(const T* object) const
    {
        return object != nullptr && m_elements != nullptr && object >= m_elements &&
               object < m_elements + m_capacity;
    }

    const char* GetName() const { return m_name; }
    uint64_t GetFreeCount() const { return m_freeCount; }
    uint64_t GetCapacity() const { return m_capacity; }
    // The object at that place of the array, or null.
    T* GetElement(uint64_t index) const { return index < m_capacity ? &m_elements[index] : nullptr; }

private:
    const char* m_name = "";
    T* m_elements = nullptr;
    T** m_freeTable = nullptr;
    uint64_t m_freeCount = 0;
    uint64_t m_capacity = 0;
};
