// The per-frame question the application delegate asks the notifications kit, with a full schedule
// none of which is due yet, and the allocations it makes (none).

#include "engine/core/testing/allocation_counter.h"
#include "engine/platform/kits/notifications/notifications_sandbox.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
void DueCheckWithSixtyFourScheduled(benchmark::State& state)
{
    using namespace Plinth::Kits;
    std::string documents = (std::filesystem::temp_directory_path() / "notifications-bench-XXXXXX").string();
    if (mkdtemp(documents.data()) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    SetSandboxFolders(documents, documents);
    NotificationsSandbox& sandbox = NotificationsSandbox::Get();
    sandbox.Reset();
    for (int i = 0; i < 64; ++i)
    {
        LocalNotification notification;
        notification.fireTime = sandbox.Now() + 3600.0 + i;
        notification.alertBody = "reminder " + std::to_string(i);
        notification.userInfo = {{"0", "Hooray!"}, {"identifier", "energy"}};
        sandbox.ScheduleLocalNotification(notification);
    }
    const uint64_t before = Plinth::Testing::AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(sandbox.HasDue());
    // Shown beside the time: the check must stay at 0.
    state.counters["allocations"] = static_cast<double>(Plinth::Testing::AllocationCount() - before);
    sandbox.Reset();
    SetSandboxFolders("", "");
    std::filesystem::remove_all(documents);
}
BENCHMARK(DueCheckWithSixtyFourScheduled);
} // namespace
