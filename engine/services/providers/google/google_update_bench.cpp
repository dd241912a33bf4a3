// The Google client's frame with no sign-in waiting and nothing fetched, which runs every frame
// of the game through the authentication service: it must not allocate (the process's heap count
// is read around it) and should cost next to nothing.

#include "engine/platform/linux/heap_counter.h"
#include "engine/services/providers/google/google.h"
#include "engine/services/service_manager.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void BM_IdleUpdate(benchmark::State& state)
{
    Plinth::ServiceManager::GetInstance()->Reset();
    auto google = std::make_unique<Plinth::Google>("bench");
    google->Update();
    const long before = static_cast<long>(Plinth::Linux::GetHeapAllocationCount());
    for (auto _ : state)
    {
        google->Update();
        benchmark::ClobberMemory();
    }
    const long allocations = static_cast<long>(Plinth::Linux::GetHeapAllocationCount()) - before;
    state.counters["allocations_per_run"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    google.reset();
    Plinth::ServiceManager::GetInstance()->Reset();
}
BENCHMARK(BM_IdleUpdate);
} // namespace

BENCHMARK_MAIN();
