/*
 * Replaces the global operator new and delete with versions built on malloc, aligned_alloc and
 * free that count allocations. Each allocation adds one to a process-wide atomic total and one to
 * a counter of the calling thread, chosen by the scope active at that moment. Frees are not
 * counted, so the figures only grow, and the cost of a stretch of code is the difference between
 * two readings.
 */
#include "engine/platform/linux/heap_counter.h"

#include "engine/core/driver_call_scope.h"
#include "engine/core/data_change_scope.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Constant-initialised, so allocations made by static constructors in other source files are
// counted too.
std::atomic<uint64_t> g_allocations{0};
// Plain and zero-initialised, so reading it in operator new never needs the heap itself.
thread_local uint64_t t_allocations = 0;
thread_local uint64_t t_driverAllocations = 0;
thread_local uint64_t t_dataAllocations = 0;

// Exactly one counter goes up per call. The driver scope is tested first, so an allocation with
// both scopes active counts as the driver's. Nothing here may use operator new, which would call
// back into this function without end.
void CountOnThread()
{
    if (Plinth::DriverCallScope::IsActive())
        ++t_driverAllocations;
    else if (Plinth::DataChangeScope::IsActive())
        ++t_dataAllocations;
    else
        ++t_allocations;
}

void* Allocate(std::size_t size)
{
    // Relaxed order is enough: no increment is lost, and no other data is published through the
    // count.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    CountOnThread();
    // malloc(0) may return null, which the check below would take for exhausted memory.
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        std::abort();
    return block;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    CountOnThread();
    const std::size_t align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = ((size != 0 ? size : 1) + align - 1) / align * align;
    // Size 20 at alignment 16 asks for 35 / 16 * 16 = 32 bytes; size 0 asks for 16.
    void* block = std::aligned_alloc(align, rounded);
    if (block == nullptr)
        std::abort();
    return block;
}
} // namespace

namespace Plinth
{
namespace Linux
{
uint64_t GetHeapAllocationCount()
{
    return g_allocations.load(std::memory_order_relaxed);
}

uint64_t GetThreadHeapAllocationCount()
{
    // Thread-local, so a thread can read only its own count and needs no atomic.
    return t_allocations;
}

uint64_t GetThreadDriverAllocationCount()
{
    return t_driverAllocations;
}

uint64_t GetThreadDataChangeAllocationCount()
{
    return t_dataAllocations;
}
} // namespace Linux
} // namespace Plinth

// Weak, so a program with its own replacement (as the allocation tests have) keeps it. Every form
// is replaced together, so each block goes back the way it came.
__attribute__((weak)) void* operator new(std::size_t size)
{
    return Allocate(size);
}
__attribute__((weak)) void* operator new[](std::size_t size)
{
    return Allocate(size);
}
__attribute__((weak)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
__attribute__((weak)) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
__attribute__((weak)) void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
__attribute__((weak)) void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
__attribute__((weak)) void operator delete(void* block) noexcept
{
    std::free(block);
}
__attribute__((weak)) void operator delete[](void* block) noexcept
{
    std::free(block);
}
__attribute__((weak)) void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
__attribute__((weak)) void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
// free also takes blocks from aligned_alloc, so the alignment is not needed here.
__attribute__((weak)) void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
__attribute__((weak)) void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
__attribute__((weak)) void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
__attribute__((weak)) void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
