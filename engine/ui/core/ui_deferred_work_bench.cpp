/*
 * Measures queueing calls from four threads at once while one of them also drains, so the time
 * includes contention for the queue's lock.
 */
#include "engine/ui/core/ui_deferred_work.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace
{
using namespace Plinth;

std::atomic<long> g_ran{0};

void Count()
{
    g_ran.fetch_add(1, std::memory_order_relaxed);
}

// Four threads queue; thread 0 also plays the main thread and drains after its own batch.
void BM_InvokeLaterFromFourThreads(benchmark::State& state)
{
    static Lattice::UIDeferredWork* s_work = nullptr;
    if (state.thread_index() == 0)
        s_work = new Lattice::UIDeferredWork();
    const Delegate<void()> call(&Count);
    for (auto _ : state)
    {
        s_work->InvokeLater(call);
        if (state.thread_index() == 0)
            s_work->RunInvokeLater();
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
    {
        // One RunInvokeLater may stop at the cycle limit and carry calls over, hence the loop. The
        // benchmark's barrier at the end of the timed loop means no thread is still queueing here.
        while (s_work->GetPendingInvokeLaterCount() != 0)
            s_work->RunInvokeLater();
        delete s_work;
        s_work = nullptr;
    }
}
BENCHMARK(BM_InvokeLaterFromFourThreads)->Threads(4)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
