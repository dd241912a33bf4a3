// The player database's hot paths over the local provider: a save and a load of 300 attributes,
// and the frame's energy step. The documents folder refuses writes, so the store's file is never
// written and the numbers hold the database's and the provider's work without the disk's.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/platform/key_store.h"
#include "engine/services/service_manager.h"
#include "game/economy/internal_database.h"
#include "online/adapters/local/provider_local.h"

#include <benchmark/benchmark.h>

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

struct Services
{
    Services()
    {
        folder = fs::temp_directory_path() / ("internal_database_bench_" + std::to_string(getpid()));
        fs::create_directories(folder / "content/xml");
        fs::create_directories(folder / "documents");
        std::string profile = R"({"balances": {"coins": 100, "energy": 3000}, "attributes": {"economy": 2, "firstLoad": 1)";
        for (int i = 0; i < 300; ++i)
            profile += ", \"attribute" + std::to_string(i) + "\": " + std::to_string(i);
        profile += "}}";
        std::ofstream(folder / "content/xml/player_profile.json") << profile;
        std::ofstream(folder / "content/xml/online_settings.json") << "{}";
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

void BM_SaveGame300(benchmark::State& state)
{
    Services services;
    InternalDatabase database;
    database.LoadGame();
    int round = 0;
    for (auto _ : state)
    {
        // Every attribute changed, so each save writes all 300.
        ++round;
        for (const auto& [name, entry] : database.GetAttributes())
            database.setAttr(name, entry.m_value + (round & 1 ? 1 : -1));
        database.SaveGame(false);
    }
}
BENCHMARK(BM_SaveGame300);

void BM_LoadGame300(benchmark::State& state)
{
    Services services;
    InternalDatabase database;
    database.LoadGame();
    for (auto _ : state)
    {
        database.SetReloadAttributes();
        database.LoadGame();
    }
}
BENCHMARK(BM_LoadGame300);

void BM_UpdateEnergy(benchmark::State& state)
{
    Services services;
    InternalDatabase database;
    database.LoadGame();
    for (auto _ : state)
    {
        database.UpdateEnergy();
        benchmark::DoNotOptimize(database.GetEnergy());
    }
}
BENCHMARK(BM_UpdateEnergy);
} // namespace
