// One frame of a client with nothing in flight: the platform's update and the sub-systems' passes.
// It runs every frame of the game, so it must cost well under a microsecond and never allocate.

#include "online/client/client.h"
#include "online/client/core/testing/allocation_counter.h"
#include "online/client/platform/testing/scripted_platform.h"

#include <benchmark/benchmark.h>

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
    const long long before = Aerie::Testing::AllocationCount();
    for (auto _ : state)
        client->Update();
    state.counters["allocations"] = static_cast<double>(Aerie::Testing::AllocationCount() - before);
}
BENCHMARK(UpdateNothingInFlight);

} // namespace
