// One pass of the request queue over 50 requests in flight, as every frame makes while the client
// waits for answers; the pass must not allocate.

#include "online/client/net/request_queue.h"
#include "online/client/core/testing/allocation_counter.h"
#include "online/client/platform/testing/scripted_platform.h"

#include <vector>

#include <benchmark/benchmark.h>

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
    const long long before = Aerie::Testing::AllocationCount();
    for (auto _ : state)
        queue.Update();
    state.counters["allocations"] = static_cast<double>(Aerie::Testing::AllocationCount() - before);
    benchmark::DoNotOptimize(finished);
}
BENCHMARK(UpdateFiftyInFlight);

} // namespace
