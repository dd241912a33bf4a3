// The package system's frame while its one download waits out a chunk's retry hold-off: the pending
// set is walked every frame, and that walk must not allocate.

#include <string>

#include <benchmark/benchmark.h>

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/core/testing/allocation_counter.h"
#include "online/client/json/json_value.h"
#include "online/client/ota/package_registry.h"
#include "online/client/ota/package_system_manager.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"

namespace
{

using Aerie::StrongPtr;

// Never advanced during the benchmark, so the hold-off cannot run out while frames are measured.
int64_t g_now = 1700000000;
int64_t Clock(void*)
{
    return g_now;
}

void BM_PackageSystemUpdateDuringAHoldOff(benchmark::State& state)
{
    Aerie::SetDeviceClock(&Clock, nullptr);
    StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "bench");
    // Only "levels" is required and starts without the host; "music" is optional and stays idle,
    // which leaves exactly one download waiting.
    Aerie::JsonValue config;
    config.Parse(R"({"config":{"uri":"http://cdn.test/ota/"},"hashblob":"AAAAAAAAAAAAAAAAAAAAAAAAAAA=","items":{
        "levels":{"referenceId":"lv","otaPackageName":"Levels","otaPackageType":"required","currentRevision":1,
        "allRevisions":[{"revisionNumber":1,"hash":"0123456789abcdef0123456789abcdef01234567"}]},
        "music":{"referenceId":"mu","otaPackageName":"Music","otaPackageType":"optional","currentRevision":1,
        "allRevisions":[{"revisionNumber":1,"hash":"89abcdef0123456789abcdef0123456789abcdef"}]}}})");
    Aerie::PackageSystem& system = *client->GetPackageSystemManager();
    system.GetPackageRegistry()->ApplyConfig(config);
    // The update definition, the definition's size, then a 503 for its chunk: a hold-off follows.
    for (int frame = 0; frame < 6; ++frame)
    {
        // An answer given below is picked up by the next Update, so each step of the exchange
        // costs a frame.
        client->Update();
        for (Aerie::Testing::ScriptedRequest* request : platform->Requests())
        {
            // Requests stay in the list after their answer; without this test they would be
            // answered again each frame.
            if (!request->WasSent() || request->GetStatus() != Aerie::WEBREQUESTSTATUS_SENT)
                continue;
            if (request->GetUrl().find("/udef/") != std::string::npos)
                request->Answer(200, R"({"source":[{"file":"levels.zip","size":100}]})");
            else if (request->GetMode() == Aerie::WEBREQUESTMODE_HEAD)
                request->Answer(200, "", {{"Content-Length", "1000"}});
            else
                request->Answer(503, "");
        }
    }
    // Guards against measuring an idle frame, which would pass without walking any pending
    // download. The getter adds a reference, hence the Release in the other branch.
    if (system.GetManager()->GetPendingSet() == nullptr)
        state.SkipWithError("no download is pending");
    else
        system.GetManager()->GetPendingSet()->Release();
    for (auto _ : state)
    {
        // Read right around Update, so that allocations made by the benchmark loop itself do not
        // count.
        const long long before = Aerie::Testing::AllocationCount();
        system.Update();
        if (Aerie::Testing::AllocationCount() != before)
            state.SkipWithError("Update allocated while the download waited");
    }
    // The clock is global; put back so that later benchmarks in this process do not run on the
    // fixed time.
    Aerie::SetDeviceClock(nullptr, nullptr);
}
BENCHMARK(BM_PackageSystemUpdateDuringAHoldOff);

} // namespace
