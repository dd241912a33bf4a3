// One frame of a client with nothing in flight: the platform's update and the sub-systems' passes.
// It runs every frame of the game, so it must cost well under a microsecond and never allocate.

#include "online/client/client.h"
#include "online/client/platform/testing/scripted_platform.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

namespace
{

std::atomic<long> s_allocations{0};

void* CountedAllocate(std::size_t size)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return CountedAllocate(size);
}
void* operator new[](std::size_t size)
{
    return CountedAllocate(size);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace
{

void UpdateNothingInFlight(benchmark::State& state)
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform);
    Aerie::ClientSettings settings;
    settings.m_gameFamily = "bench";
    Aerie::StrongPtr<Aerie::Client> client =
        Aerie::StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, platform.Get()));
    client->Initialise();
    const long before = s_allocations.load();
    for (auto _ : state)
        client->Update();
    state.counters["allocations"] = static_cast<double>(s_allocations.load() - before);
}
BENCHMARK(UpdateNothingInFlight);

} // namespace
