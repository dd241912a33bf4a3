// The friends' data's frame step with nothing due (the local provider's unreliable clock, after its
// first request): it runs every frame of the game and must not allocate.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/platform/key_store.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/services/service_manager.h"
#include "game/economy/friend_data_manager.h"
#include "online/adapters/local/provider_local.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

struct Services
{
    Services()
    {
        folder = fs::temp_directory_path() / ("friend_data_bench_" + std::to_string(getpid()));
        fs::create_directories(folder / "content");
        fs::create_directories(folder / "documents");
        Plinth::KeyStoreHost::SetDocumentsFolder((folder / "documents").c_str());
        Plinth::KeyStoreHost::SetCloudSwitchPresent(false);
        FileManager* files = FileManager::GetInstance();
        files->ClearSystems();
        auto* content = new Plinth::FileSystem_Direct();
        content->Initialise((folder / "content").c_str(), true);
        files->AddSystem(content, StringHash("bundle", 6), 5);
        auto* documents = new Plinth::FileSystem_Direct();
        documents->Initialise((folder / "documents").c_str(), false);
        files->AddSystem(documents, StringHash("save", 4), 2);
        const Plinth::ServiceManager::FilterMap filters;
        Plinth::ServiceManager* manager = Plinth::ServiceManager::GetInstance();
        manager->Initialise("xml/Services/", "1.0", &filters);
        manager->SetStorageMount(StringHash("save", 4));
        Plinth::ServiceProviders::RegisterProvider_Local();
        manager->InitialiseProviders();
    }
    ~Services()
    {
        Plinth::ServiceManager::GetInstance()->Reset();
        FileManager::GetInstance()->ClearSystems();
        Plinth::KeyStoreHost::SetDocumentsFolder(nullptr);
        fs::remove_all(folder);
    }
    fs::path folder;
};

void BM_UpdateFriendDataNothingDue(benchmark::State& state)
{
    Services services;
    FriendDataManager manager;
    manager.update();
    const uint64_t before = Plinth::Linux::GetHeapAllocationCount();
    for (auto _ : state)
    {
        manager.update();
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(Plinth::Linux::GetHeapAllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdateFriendDataNothingDue)->MeasureProcessCPUTime();
} // namespace
