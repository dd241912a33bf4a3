#pragma once

#include <cstddef>

namespace Plinth
{
namespace Internal
{

// Memory straight from the C heap, outside the engine's memory tracking.
class UntrackedAllocatorBase
{
public:
    static void* AllocateMemory(size_t bytes);
    static void FreeMemory(void* pointer);
};

// Standard-container allocator over UntrackedAllocatorBase; failure gives null, not an exception.
template <typename T>
class UntrackedAllocator : public UntrackedAllocatorBase
{
public:
    using value_type = T;

    UntrackedAllocator() = default;
    template <typename U>
    UntrackedAllocator(const UntrackedAllocator<U>&)
    {
    }

    T* allocate(size_t count)
    {
        if (count > max_size())
        {
            return nullptr;
        }
        return static_cast<T*>(AllocateMemory(count * sizeof(T)));
    }
    void deallocate(T* pointer, size_t) { FreeMemory(pointer); }
    size_t max_size() const { return static_cast<size_t>(-1) / sizeof(T); }

    template <typename U>
    bool operator==(const UntrackedAllocator<U>&) const
    {
        return true;
    }
    template <typename U>
    bool operator!=(const UntrackedAllocator<U>&) const
    {
        return false;
    }
};

} // namespace Internal
} // namespace Plinth
