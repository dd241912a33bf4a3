#pragma once

// Benchmark support for the platform provider: a frame step timed with the process's heap count
// read around it, since the frame must not allocate.

#include "engine/platform/linux/heap_counter.h"

#include <benchmark/benchmark.h>

namespace Plinth
{
namespace Testing
{
// Runs the step once per iteration and reports its allocations per run.
template <typename Step>
void RunCountingAllocations(benchmark::State& state, Step&& step)
{
    const long before = static_cast<long>(Linux::GetHeapAllocationCount());
    for (auto _ : state)
    {
        step();
        benchmark::ClobberMemory();
    }
    const long allocations = static_cast<long>(Linux::GetHeapAllocationCount()) - before;
    state.counters["allocations_per_run"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
} // namespace Testing
} // namespace Plinth
