// One pass of the request queue over 50 requests in flight, as every frame makes while the client
// waits for answers; the pass must not allocate.

#include "online/client/net/request_queue.h"
#include "online/client/platform/testing/scripted_platform.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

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

void UpdateFiftyInFlight(benchmark::State& state)
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform);
    Aerie::RequestQueue queue(nullptr);
    std::vector<Aerie::StrongPtr<Aerie::IWebRequest>> requests;
    int finished = 0;
    for (int i = 0; i < 50; ++i)
    {
        Aerie::IWebRequest* request = platform->CreateWebRequest("http://127.0.0.1/x", Aerie::WEBREQUESTMODE_POST);
        request->Send("x", 1);
        queue.Add(request, [&finished](Aerie::IWebRequest*) { ++finished; }, nullptr);
        requests.push_back(Aerie::StrongPtr<Aerie::IWebRequest>::Adopt(request));
    }
    const long before = s_allocations.load();
    for (auto _ : state)
        queue.Update();
    state.counters["allocations"] = static_cast<double>(s_allocations.load() - before);
    benchmark::DoNotOptimize(finished);
}
BENCHMARK(UpdateFiftyInFlight);

} // namespace
