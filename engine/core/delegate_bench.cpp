/*
 * Measures what calling listeners through a DelegateEvent costs, and what copying and calling a
 * single Delegate costs. The dispatch benchmarks fill an event outside the timed loop and report
 * listener calls as items, so runs with different listener counts can be compared. Results go into
 * counters handed to DoNotOptimize or kept in listeners, so that the calls have a visible effect.
 */
#include "engine/core/delegate.h"
#include "engine/core/delegate_event.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Plinth;

namespace
{
int g_sink = 0;

void FreeListener(int value)
{
    g_sink += value;
}

struct Listener
{
    void OnEvent(int value) { m_total += value; }
    int m_total = 0;
};

// Listener calls per second through one event, for free-function and member listeners.
void BM_DispatchFreeFunctions(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    DelegateEvent<void(int)> event;
    for (int n = 0; n < count; ++n)
        event.Add(Delegate<void(int)>(&FreeListener));
    for (auto _ : state)
        event.Dispatch(1);
    benchmark::DoNotOptimize(g_sink);
    // Items are listener calls: 1000 iterations with 64 listeners count as 64000.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DispatchFreeFunctions)->Arg(1)->Arg(8)->Arg(64);

void BM_DispatchMembers(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // Sized once and never grown, because the delegates hold the addresses of its elements.
    std::vector<Listener> listeners(static_cast<size_t>(count));
    DelegateEvent<void(int)> event;
    for (auto& listener : listeners)
        event.Add(Delegate<void(int)>(&listener, &Listener::OnEvent));
    for (auto _ : state)
        event.Dispatch(1);
    benchmark::DoNotOptimize(listeners.data());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DispatchMembers)->Arg(1)->Arg(8)->Arg(64);

// A listener that adds and removes another one on every dispatch: the deferred-change path.
void BM_DispatchWithChanges(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<Listener> listeners(static_cast<size_t>(count));
    DelegateEvent<void(int)> event;
    Listener extra;
    // Alternates between adding and removing the extra listener, so each dispatch ends with one
    // change to settle.
    struct Churn
    {
        DelegateEvent<void(int)>* event;
        Listener* extra;
        bool added = false;
        void OnEvent(int)
        {
            // Built anew on each call; Remove still finds the entry, since equality looks at the
            // object and the method.
            const Delegate<void(int)> delegate(extra, &Listener::OnEvent);
            if (added)
                event->Remove(delegate);
            else
                event->Add(delegate);
            added = !added;
        }
    } churn{&event, &extra};
    // Added first, so it runs before the walk reaches the extra entry at the end. In one dispatch
    // the extra listener is new and skipped, in the next it is marked removed and skipped.
    event.Add(Delegate<void(int)>(&churn, &Churn::OnEvent));
    for (auto& listener : listeners)
        event.Add(Delegate<void(int)>(&listener, &Listener::OnEvent));
    for (auto _ : state)
        event.Dispatch(1);
    // One is added for the churn listener. The extra listener is never called, so it does not
    // count.
    state.SetItemsProcessed(state.iterations() * (count + 1));
}
BENCHMARK(BM_DispatchWithChanges)->Arg(8)->Arg(64);

void BM_DelegateCopyAndCall(benchmark::State& state)
{
    Listener listener;
    const Delegate<void(int)> member(&listener, &Listener::OnEvent);
    const Delegate<void(int)> free(&FreeListener);
    const bool useMember = state.range(0) != 0;
    for (auto _ : state)
    {
        // Each iteration clones and destroys a callee. Argument 0 copies the free function, which
        // is stored in place; argument 1 copies the member callee, which needs a heap allocation
        // where it fills 32 bytes.
        Delegate<void(int)> copy = useMember ? member : free;
        copy.Call(1);
    }
    benchmark::DoNotOptimize(listener.m_total);
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_DelegateCopyAndCall)->Arg(0)->Arg(1);
} // namespace
