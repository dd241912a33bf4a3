// The tutorial's frame with nothing to show, which every frame of the game runs: a replaced
// operator new counts its heap allocations, which must stay at none.

#include "game/screens/tutorial.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

namespace
{
bool g_counting = false;
unsigned long g_allocations = 0;

void* Allocate(std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        std::abort();
    return block;
}
} // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace
{
// Target: at most 0.2 µs a frame and no allocation.
void BM_TutorialUpdateNothingQueued(benchmark::State& state)
{
    Tutorial tutorial;
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state)
    {
        tutorial.Update(0.016f);
        benchmark::ClobberMemory();
    }
    g_counting = false;
    state.counters["allocations"] = static_cast<double>(g_allocations);
}
BENCHMARK(BM_TutorialUpdateNothingQueued);
} // namespace
