// The friends' data's frame step with nothing due (the local provider's unreliable clock, after its
// first request): it runs every frame of the game and must not allocate.

#include "engine/platform/linux/heap_counter.h"
#include "game/economy/friend_data_manager.h"
#include "game/economy/local_services_test_support.h"

#include <benchmark/benchmark.h>

namespace
{
// The local provider with no content of its own and a documents folder it may write.
struct Services
{
    Services() { services.Start(); }
    EconomyBench::LocalServices services{"friend_data_bench", ".", EconomyBench::Documents::Writable};
};

void BM_UpdateFriendDataNothingDue(benchmark::State& state)
{
    Services services;
    FriendDataManager manager;
    manager.update();
    const uint64_t before = Plinth::Linux::GetHeapAllocationCount();
    for (auto _ : state)
    {
        manager.update();
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(Plinth::Linux::GetHeapAllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdateFriendDataNothingDue)->MeasureProcessCPUTime();
} // namespace
