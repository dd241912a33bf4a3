// Drives the daily-event ladder over any settings and any stored progress: the text before the
// first NUL byte is the online settings ("events230", "event", "notifications" of any shape), the
// text after it a JSON tree whose leaves are written into the player's "events" object under their
// dotted paths, numbers and texts alike. The ladder is rebuilt, shown, played, saved and scheduled;
// nothing may crash or hang.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/platform/key_store.h"
#include "engine/services/cloud_object.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/data_source.h"
#include "game/core/configuration.h"
#include "game/core/singleton.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_services.h"
#include "online/adapters/local/provider_local.h"

#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

const fs::path& Folder()
{
    static const fs::path s_folder = fs::temp_directory_path() / ("daily_event_fuzz_" + std::to_string(getpid()));
    return s_folder;
}

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every leaf of the tree into the object under its dotted path; a bounded number of them.
void Store(Plinth::ICloudObject& object, const Json::Value& tree, const std::string& path, int& budget)
{
    if (budget <= 0)
        return;
    if (tree.isObject())
    {
        for (const std::string& name : tree.getMemberNames())
            Store(object, tree[name], path.empty() ? name : path + "." + name, budget);
        return;
    }
    --budget;
    if (tree.isNumeric() || tree.isBool())
    {
        const double number = tree.isBool() ? (tree.asBool() ? 1.0 : 0.0) : tree.asDouble();
        // Held inside the 64-bit range: converting a number past it has no meaning.
        const double held = std::isfinite(number) ? std::clamp(number, -9.0e18, 9.0e18) : 0.0;
        object.ConditionalSetNewer(path.c_str(), static_cast<int64_t>(held));
    }
    else if (tree.isString())
        object.ConditionalSetNewer(path.c_str(), tree.asCString());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const char* split = static_cast<const char*>(std::memchr(text, '\0', size));
    const std::string settingsText(text, split != nullptr ? static_cast<size_t>(split - text) : size);
    const std::string progressText = split != nullptr ? std::string(split + 1, text + size) : std::string();

    const fs::path content = Folder() / "content";
    const fs::path documents = Folder() / "documents";
    fs::remove_all(Folder());
    WriteFile(content / "xml/online_settings.json", settingsText);
    WriteFile(content / "xml/player_profile.json", R"({"balances": {"coins": 5}})");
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
    services->SetStorageMount(StringHash("save", 4));
    Plinth::ServiceProviders::RegisterProvider_Local();
    services->InitialiseProviders();
    ConfigurationManager::StoreDefaults();

    {
        GameServices game;
        AerieSettingsManager* settings = Singleton<AerieSettingsManager>::Create();
        settings->SetGameServices(&game);
        settings->Init();

        auto* cloud = services->GetService<Plinth::ICloudService>(static_cast<const char*>(nullptr));
        Plinth::User* user = Plinth::ServiceManager::GetDefaultUser();
        Json::Value progress;
        bool parsed = false;
        try
        {
            parsed = Json::Reader().parse(progressText, progress, false);
        }
        catch (const std::exception&)
        {
            // The reader gives up on trees nested past its depth limit by throwing.
        }
        if (cloud != nullptr && user != nullptr && parsed)
        {
            if (Plinth::ICloudObject* events = cloud->GetUserObject(user, "events"))
            {
                int budget = 256;
                Store(*events, progress, "", budget);
            }
        }

        DailyEventManager ladder;
        ladder.SetGameServices(&game);
        ladder.UpdateEventData(true);
        ladder.ReadNotificationParams();
        ladder.UpdateEventList();
        // Every rung in turn as the current event, each played and shown.
        const int rungs = static_cast<int>(ladder.GetEvents().size());
        for (int i = 0; i < rungs && i < 32; ++i)
        {
            const std::string key = ladder.GetEvents()[static_cast<size_t>(i)].key;
            ladder.SetCurrentEvent(key.c_str());
            ladder.UpdateEventData(true);
            ladder.ProcessScore(ladder.GetGoal(i % 3));
            ladder.UpdateRewards();
            ladder.RefreshDataSource();
            ladder.UpdateEventList();
        }
        ladder.SetCurrentEvent("no such key");
        ladder.RefreshDataSource();
        ladder.RefreshDataSourceClassic();
        DailyEventManager::UpdatePlayerPosition(rungs % 5);
        ladder.ScheduleLocalNotification();
        ladder.ProcessTimeDelta(rungs * 3600);
        ladder.SaveMedalData();
        DailyEventManager::ResetPendingTimeDelta();
        Singleton<AerieSettingsManager>::Destroy();
    }
    ConfigurationManager::RestoreDefaults();
    Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
    services->Reset();
    files->ClearSystems();
    Plinth::KeyStoreHost::SetDocumentsFolder(nullptr);
    return 0;
}
