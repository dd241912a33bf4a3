// The purchase system's pass of every frame with nothing due: orders held, none waiting for the
// service. It runs every frame, so it must never allocate.

#include "online/client/client.h"
#include "online/client/core/testing/allocation_counter.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/state/state_test_fixture.h"
#include "online/client/store/purchase_system.h"

#include <benchmark/benchmark.h>

namespace
{

// Writes a purchases file, lets a new purchase system load it, then times repeated Update calls
// and reports what they allocated.
void UpdateNothingDue(benchmark::State& state)
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform);
    Aerie::StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "bench");
    client->Initialise();
    Aerie::StrongPtr<Aerie::EncryptedJsonFile> file =
        client->CreateJsonFile(client->GetStoragePath("Purchases.json").c_str());
    file->GetData().Parse(R"({"purchases":[{"user":"u","itemReferenceId":"gem_pack_small","status":"VALID"},
        {"user":"u","itemReferenceId":"magnet","status":"CANCELLED"}],"pendingFinishCallbacks":[]})");
    // Must come before Load below, which takes the orders from storage.
    file->Save();
    Aerie::Testing::StateServices services(client.Get());
    Aerie::StrongPtr<Aerie::PurchaseSystem> purchases = new Aerie::PurchaseSystem(client.Get(), &services);
    purchases->Load();
    purchases->EnableUnsolicitedCallbacks();
    // One untimed pass first, so any work left over from loading stays out of both the timing and
    // the count.
    purchases->Update();
    // Taken after all setup, since only the difference from this running total is reported.
    const long long before = Aerie::Testing::AllocationCount();
    for (auto _ : state)
        purchases->Update();
    // A total for the whole loop, not per pass: one allocation per Update over 1000 iterations
    // shows as 1000.
    state.counters["allocations"] = static_cast<double>(Aerie::Testing::AllocationCount() - before);
    // Zero here would mean the loop timed an empty list.
    state.counters["orders"] = static_cast<double>(purchases->GetOrders().size());
}
BENCHMARK(UpdateNothingDue);

} // namespace
