// The online provider's start-up over the shipped offline set, as the program starts it: the
// service framework, the provider's client with its static data, the guest and the carry-over's
// check. A guest's first start (a fresh documents folder: the set applied, the gifts given) and a
// later one (the guest's own files read) should each stay under 30 ms. Then what every frame pays:
// an idle update of the provider (under 20 us, allocating nothing, which a unit test holds) and a
// balance read by the game (under 0.2 us). A file asked for through the mount of the downloaded
// packages stays under 1 us.
//
// The client remembers file bytes it has verified in this process, so only the first iteration
// pays for the signatures; a real start pays for them once as well, and they are a small part.

#include "engine/core/file_manager.h"
#include "engine/core/file_system.h"
#include "engine/core/string_hash.h"
#include "engine/services/service_manager.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/services_child_support.h"
#include "online/adapters/aerie/aerie_package_test_support.h"
#include "online/adapters/aerie/provider_aerie.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
using namespace Plinth;

class Folders
{
public:
    Folders()
    {
        char pattern[] = "/tmp/aerie-bench-XXXXXX";
        m_root = mkdtemp(pattern) != nullptr ? pattern : "/tmp/aerie-bench";
        std::filesystem::create_directories(Content() / "xml/Services");
        std::filesystem::copy_file(std::string(AERIE_SHIPPED_SERVICES) + "Provider_Aerie.xml",
                                   Content() / "xml/Services/Provider_Aerie.xml");
        std::filesystem::copy(AERIE_SHIPPED_SET, Content() / "aerie");
        std::filesystem::create_directories(Documents());
    }
    ~Folders() { std::filesystem::remove_all(m_root); }
    std::filesystem::path Content() const { return m_root / "content"; }
    std::filesystem::path Documents() const { return m_root / "documents"; }
    void ClearDocuments() const
    {
        std::filesystem::remove_all(Documents());
        std::filesystem::create_directories(Documents());
    }

private:
    std::filesystem::path m_root;
};

void Mount(const Folders& folders)
{
    Testing::MountProgramFolders(folders.Content().c_str(), folders.Documents().c_str());
    Aerie_Platform::Options options;
    options.m_storageRoot = folders.Documents().string();
    options.m_applicationFolder = folders.Content().string() + "/aerie/";
    options.m_deviceId = "device-1";
    Provider_Aerie::SetPlatformOptions(options);
}

// One start of the framework and the provider; false when the provider did not start.
bool StartOnce()
{
    ServiceManager* services = ServiceManager::GetInstance();
    services->Reset();
    const ServiceManager::FilterMap filters;
    services->Initialise("xml/Services/", "1.0", &filters);
    services->SetStorageMount(StringHash("save", 4));
    ServiceProviders::RegisterProvider_Aerie();
    services->InitialiseProviders();
    Provider_Aerie* provider = services->GetProvider<Provider_Aerie>();
    return provider != nullptr && provider->IsInitialised();
}

void BM_StartFresh(benchmark::State& state)
{
    const Folders folders;
    for (auto _ : state)
    {
        state.PauseTiming();
        ServiceManager::GetInstance()->Reset();
        folders.ClearDocuments();
        Mount(folders);
        state.ResumeTiming();
        if (!StartOnce())
        {
            state.SkipWithError("the provider did not start");
            break;
        }
    }
    ServiceManager::GetInstance()->Reset();
    FileManager::GetInstance()->ClearSystems();
}
BENCHMARK(BM_StartFresh)->Unit(benchmark::kMillisecond);

void BM_StartAgain(benchmark::State& state)
{
    const Folders folders;
    Mount(folders);
    if (!StartOnce())
        state.SkipWithError("the provider did not start");
    for (auto _ : state)
    {
        if (!StartOnce())
        {
            state.SkipWithError("the provider did not start");
            break;
        }
    }
    ServiceManager::GetInstance()->Reset();
    FileManager::GetInstance()->ClearSystems();
}
BENCHMARK(BM_StartAgain)->Unit(benchmark::kMillisecond);

void BM_IdleUpdate(benchmark::State& state)
{
    const Folders folders;
    Mount(folders);
    if (!StartOnce())
        state.SkipWithError("the provider did not start");
    Provider_Aerie* provider = ServiceManager::GetInstance()->GetProvider<Provider_Aerie>();
    for (auto _ : state)
    {
        if (provider == nullptr)
            break;
        provider->Update();
    }
    ServiceManager::GetInstance()->Reset();
    FileManager::GetInstance()->ClearSystems();
}
BENCHMARK(BM_IdleUpdate)->Unit(benchmark::kMicrosecond);

void BM_GetBankValue(benchmark::State& state)
{
    const Folders folders;
    Mount(folders);
    if (!StartOnce())
        state.SkipWithError("the provider did not start");
    IBankService* bank = ServiceManager::GetInstance()->GetService<IBankService>(Provider_Aerie::GetStaticProviderName());
    User* guest = ServiceManager::GetDefaultUser();
    if (bank == nullptr || guest == nullptr || bank->GetBankValue(guest, "energy") != 6000)
        state.SkipWithError("the guest has no bank with the shipped gifts");
    for (auto _ : state)
    {
        if (bank == nullptr)
            break;
        benchmark::DoNotOptimize(bank->GetBankValue(guest, "energy"));
    }
    ServiceManager::GetInstance()->Reset();
    FileManager::GetInstance()->ClearSystems();
}
BENCHMARK(BM_GetBankValue)->Unit(benchmark::kNanosecond);

void BM_PackageFileExists(benchmark::State& state)
{
    const Folders folders;
    Mount(folders);
    if (!StartOnce())
        state.SkipWithError("the provider did not start");
    Provider_Aerie* provider = ServiceManager::GetInstance()->GetProvider<Provider_Aerie>();
    const char* mountName = "AeriePackageServiceFileSystem";
    IFileSystem* packages = FileManager::GetInstance()->FindSystem(StringHash(mountName, static_cast<int>(std::strlen(mountName))));
    Aerie::Testing::OtaFiles files;
    for (int i = 0; i < 200; ++i)
        files.emplace_back("levels/level" + std::to_string(i) + ".xml", "<level/>");
    if (provider == nullptr || packages == nullptr ||
        !Testing::MountTestArchive(provider->GetClient(), folders.Content() / "levels.zip", files))
        state.SkipWithError("no package mounted");
    else if (!packages->FileExists("levels/level117.xml"))
        state.SkipWithError("the package's file is not found");
    for (auto _ : state)
    {
        if (packages == nullptr)
            break;
        benchmark::DoNotOptimize(packages->FileExists("levels/level117.xml"));
    }
    ServiceManager::GetInstance()->Reset();
    FileManager::GetInstance()->ClearSystems();
}
BENCHMARK(BM_PackageFileExists)->Unit(benchmark::kNanosecond);
} // namespace
