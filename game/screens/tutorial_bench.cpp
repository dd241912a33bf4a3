// The tutorial's frame with nothing to show, which every frame of the game runs: a replaced
// operator new counts its heap allocations, which must stay at none.

#include "game/screens/tutorial.h"

#include "engine/core/testing/allocation_counter.h"

#include <benchmark/benchmark.h>

namespace
{
// Target: at most 0.2 µs a frame and no allocation.
void BM_TutorialUpdateNothingQueued(benchmark::State& state)
{
    Tutorial tutorial;
    const uint64_t before = Plinth::Testing::AllocationCount();
    for (auto _ : state)
    {
        tutorial.Update(0.016f);
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = static_cast<double>(Plinth::Testing::AllocationCount() - before);
}
BENCHMARK(BM_TutorialUpdateNothingQueued);
} // namespace
