// The daily-event ladder's hot paths over the local provider: the main menu's frame step when
// nothing changed (it must not allocate), and a rebuild of a 50-rung ladder with the screens' data
// sources. The documents folder refuses writes, so the numbers hold no disk work.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/platform/key_store.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/data_source.h"
#include "game/core/configuration.h"
#include "game/core/singleton.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/daily_event_manager.h"
#include "online/adapters/local/provider_local.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

class RefusingFolder : public Plinth::FileSystem_Direct
{
public:
    Plinth::IFile* OpenFile(const char* name, unsigned int mode) override
    {
        if ((mode & Plinth::FileOpenMode::WritingMask) != 0)
            return nullptr;
        return FileSystem_Direct::OpenFile(name, mode);
    }
};

// The local provider over settings with a ladder of that many rungs, every fifth a prize.
struct Services
{
    explicit Services(int rungs)
    {
        folder = fs::temp_directory_path() / ("daily_event_bench_" + std::to_string(getpid()));
        fs::create_directories(folder / "content/xml");
        fs::create_directories(folder / "documents");
        std::string settings = R"({"notifications": {"1": {"t": 4}, "2": {"t": 24, "gems": 5}}, "events230": {)";
        for (int i = 0; i < rungs; ++i)
        {
            char key[16];
            std::snprintf(key, sizeof(key), "ev%03d", i);
            settings += i > 0 ? ", " : "";
            if (i % 5 == 4)
                settings += std::string("\"") + key + R"(": {"reward": "weapon_smg"})";
            else
                settings += std::string("\"") + key + R"(": {"name": "Event Number )" + std::to_string(i) +
                            R"(", "attr": "maxDistRan", "bronze": 100, "silver": 200, "gold": 400})";
        }
        settings += "}}";
        std::ofstream(folder / "content/xml/online_settings.json") << settings;
        std::ofstream(folder / "content/xml/player_profile.json") << R"({"balances": {"coins": 100}})";
        Plinth::KeyStoreHost::SetDocumentsFolder((folder / "documents").c_str());
        Plinth::KeyStoreHost::SetCloudSwitchPresent(false);
        FileManager* files = FileManager::GetInstance();
        files->ClearSystems();
        auto* content = new Plinth::FileSystem_Direct();
        content->Initialise((folder / "content").c_str(), true);
        files->AddSystem(content, StringHash("bundle", 6), 5);
        auto* documents = new RefusingFolder();
        documents->Initialise((folder / "documents").c_str(), false);
        files->AddSystem(documents, StringHash("save", 4), 2);
        const Plinth::ServiceManager::FilterMap filters;
        Plinth::ServiceManager* manager = Plinth::ServiceManager::GetInstance();
        manager->Initialise("xml/Services/", "1.0", &filters);
        manager->SetStorageMount(StringHash("save", 4));
        Plinth::ServiceProviders::RegisterProvider_Local();
        manager->InitialiseProviders();
        ConfigurationManager::StoreDefaults();
        Singleton<AerieSettingsManager>::Create()->Init();
    }
    ~Services()
    {
        Singleton<AerieSettingsManager>::Destroy();
        ConfigurationManager::RestoreDefaults();
        Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
        Plinth::ServiceManager::GetInstance()->Reset();
        FileManager::GetInstance()->ClearSystems();
        Plinth::KeyStoreHost::SetDocumentsFolder(nullptr);
        fs::remove_all(folder);
    }
    fs::path folder;
};

void BM_UpdateNothingDirty(benchmark::State& state)
{
    Services services(50);
    DailyEventManager ladder;
    ladder.UpdateEventData(true);
    ladder.Update();
    const uint64_t before = Plinth::Linux::GetHeapAllocationCount();
    for (auto _ : state)
    {
        ladder.Update();
        benchmark::DoNotOptimize(ladder.IsListDirty());
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(Plinth::Linux::GetHeapAllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdateNothingDirty);

void BM_Rebuild50WithDataSources(benchmark::State& state)
{
    Services services(50);
    DailyEventManager ladder;
    ladder.SetCurrentEvent("ev001");
    for (auto _ : state)
    {
        // What a cloud change or a new event costs the menu: the ladder read again, the list and the
        // current event's panel written.
        ladder.UpdateEventData(true);
        ladder.SetListDirty();
        ladder.UpdateEventList();
        benchmark::DoNotOptimize(ladder.GetEvents().size());
    }
}
BENCHMARK(BM_Rebuild50WithDataSources)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
} // namespace
