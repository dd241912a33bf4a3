// The per-frame question the application delegate asks the notifications kit, with a full schedule
// none of which is due yet.

#include "engine/core/test_temp_folder.h"
#include "engine/platform/kits/notifications/notifications_sandbox.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long long> g_allocations{0};
} // namespace

// Counted so that the benchmark shows the check allocates nothing.
void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace
{
void DueCheckWithSixtyFourScheduled(benchmark::State& state)
{
    using namespace Plinth::Kits;
    Plinth::Testing::TempFolder documents("notifications-bench");
    SetSandboxFolders(documents.Path().string(), documents.Path().string());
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
    const long long before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(sandbox.HasDue());
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    sandbox.Reset();
    SetSandboxFolders("", "");
}
BENCHMARK(DueCheckWithSixtyFourScheduled);
} // namespace
