// The location service's frame with eight trackers, none of them due, which runs every frame of
// the game: it must not allocate (the process's heap count is read around it).

#include "engine/platform/kits/location/location_sandbox.h"
#include "engine/services/providers/apple/apple_bench_support.h"
#include "engine/services/providers/apple/apple_location_service.h"
#include "engine/services/service_manager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
using namespace Plinth;

class BenchTime : public ITimeService
{
public:
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_Bench");
        return s_name;
    }
    // The clock stands still, so no expiry is reached however long the benchmark runs.
    uint64_t GetTime() const override { return 1000000; }
    bool IsReliable() const override { return true; }
};

void Ignore(double, double, double, double, unsigned long long) {}

void BM_UpdateWithEightTrackers(benchmark::State& state)
{
    ServiceManager::GetInstance()->Reset();
    ServiceManagerBackend backend(ServiceManager::GetInstance());
    BenchTime time;
    backend.AddService<ITimeService>(&time);
    auto service = std::make_unique<AppleLocationService>();
    service->SetInitialised(true);
    for (int i = 0; i < 8; ++i)
    {
        const std::string name = "tracker" + std::to_string(i);
        // The four even trackers get expiries from 1000120 to 1000126 and the four fenced ones
        // have none, so Update meets both kinds.
        if (i % 2 == 0)
            service->StartTrackingWithAccuracy(name.c_str(), 1000, 300, 120 + i, &Ignore, false);
        else
            service->StartGeoFenceTracking(name.c_str(), 100, &Ignore, false);
    }
    // One pass before the measurement keeps anything allocated only on a first call out of the
    // count.
    service->Update();
    Testing::RunCountingAllocations(state, [&] { service->Update(); });
    // Each tracker lost would leave Update less to do, so a run that ends without all eight is
    // reported as an error.
    if (service->GetTrackerCount() != 8)
        state.SkipWithError("a tracker went before its time");
    // The service goes while its clock is still registered, and the clock is withdrawn before the
    // local object behind it leaves scope.
    service.reset();
    backend.RemoveService<ITimeService>(&time);
    ServiceManager::GetInstance()->Reset();
    Kits::LocationSandbox::Get().Reset();
}
BENCHMARK(BM_UpdateWithEightTrackers);
} // namespace

BENCHMARK_MAIN();
