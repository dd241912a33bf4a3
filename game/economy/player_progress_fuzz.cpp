// Drives the player's progress over any text: the first byte chooses what the rest becomes, the
// setting service's tree ("xml/online_settings.json"), the developer's "tweaks.xml", or the local
// provider's store, whose cloud objects the player database then loads and saves. Nothing may crash
// or hang.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/platform/key_store.h"
#include "engine/services/service_manager.h"
#include "game/core/singleton.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/game_services.h"
#include "game/economy/internal_database.h"
#include "online/adapters/local/local_store.h"
#include "online/adapters/local/provider_local.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The process id in the name keeps fuzzers that run side by side out of each other's files; the
// static fixes the path at the first call, so every input of a process reuses one folder.
const fs::path& Folder()
{
    static const fs::path s_folder = fs::temp_directory_path() / ("player_progress_fuzz_" + std::to_string(getpid()));
    return s_folder;
}

// Parent folders are made first because std::ofstream does not create them. The stream is a
// temporary, closed at the end of its statement, so the text is flushed before anything reads the
// file.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The mode takes one byte, so an empty input has nothing to read at data[0].
    if (size == 0)
        return 0;
    // For example, a first byte of 7 gives 7 % 3 = 1, and the remaining bytes become tweaks.xml.
    const int mode = data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const fs::path content = Folder() / "content";
    const fs::path documents = Folder() / "documents";
    // Files left by the previous input would otherwise carry over, and a failure would no longer
    // depend on its own input alone.
    fs::remove_all(Folder());
    WriteFile(content / "xml/online_settings.json", mode == 0 ? text : R"({"free_ammo_max": 3})");
    WriteFile(content / "xml/player_profile.json", R"({"balances": {"coins": 5}})");
    if (mode == 1)
        WriteFile(content / "tweaks.xml", text);
    if (mode == 2)
        WriteFile(documents / Plinth::LocalStore::c_fileName, text);
    // Only mode 2 has created this folder by now; the other modes start with it empty.
    fs::create_directories(documents);

    Plinth::ServiceManager* services = Plinth::ServiceManager::GetInstance();
    services->Reset();
    Plinth::KeyStoreHost::SetDocumentsFolder(documents.c_str());
    Plinth::KeyStoreHost::SetCloudSwitchPresent(false);
    FileManager* files = FileManager::GetInstance();
    files->ClearSystems();
    auto* bundle = new Plinth::FileSystem_Direct();
    bundle->Initialise(content.c_str(), true);
    files->AddSystem(bundle, StringHash("bundle", 6), 5);
    auto* save = new Plinth::FileSystem_Direct();
    save->Initialise(documents.c_str(), false);
    files->AddSystem(save, StringHash("save", 4), 2);

    const Plinth::ServiceManager::FilterMap filters;
    services->Initialise("xml/Services/", "1.0", &filters);
    // The hash must equal the one the documents file system was added under above.
    services->SetStorageMount(StringHash("save", 4));
    Plinth::ServiceProviders::RegisterProvider_Local();
    services->InitialiseProviders();

    {
        // Declared before the database, so it is destroyed after it; both the settings and the
        // database hold its address.
        GameServices levels;
        AerieSettingsManager* settings = Singleton<AerieSettingsManager>::Create();
        settings->SetGameServices(&levels);
        settings->Init();
        settings->GetSettingsJson();
        InternalDatabase database;
        database.SetGameServices(&levels);
        database.RegisterCloudCallback();
        database.LoadGame();
        database.UpdateEnergy();
        database.GetFreeAmmoCount(1);
        // Changes one attribute between the load and the save, so the second load follows a save
        // of altered state.
        database.setAttr("gameCount", database.getAttr("gameCount") + 1);
        database.SaveGame(true);
        database.LoadGame();
        database.ReleaseCloudCallback();
        // The singleton would outlive this block, while the levels it was given end with it.
        Singleton<AerieSettingsManager>::Destroy();
    }
    services->Reset();
    files->ClearSystems();
    // The path was passed as a pointer into a local, which ends on return.
    Plinth::KeyStoreHost::SetDocumentsFolder(nullptr);
    return 0;
}
