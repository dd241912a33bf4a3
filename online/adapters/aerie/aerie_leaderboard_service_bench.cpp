// Reading a leaderboard page's rows, as the leaderboard screen reads each row it lists: an entry
// and its score should take at most 50 ns and allocate nothing.

#include "engine/platform/linux/heap_counter.h"
#include "online/adapters/aerie/aerie_leaderboard_service.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Plinth;

void BM_PageEntryScore(benchmark::State& state)
{
    AerieLeaderboardPage page(1, 10, 1);
    for (int row = 0; row < 10; ++row)
        page.Entries().emplace_back(1000 - row, row + 1, "player", nullptr);
    const ILeaderboardPage& shown = page;
    unsigned int index = 0;
    const long before = static_cast<long>(Linux::GetHeapAllocationCount());
    for (auto _ : state)
    {
        long long score = shown.GetEntry(index)->GetScore();
        benchmark::DoNotOptimize(score);
        index = index == 9 ? 0 : index + 1;
    }
    const long allocations = static_cast<long>(Linux::GetHeapAllocationCount()) - before;
    state.counters["allocations_per_run"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PageEntryScore);
} // namespace

BENCHMARK_MAIN();
