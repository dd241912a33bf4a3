// The game object's side of the services: their set-up at start-up, the connection state and the
// callbacks around the player's account and its synchronisation.

#include "game/flow/game.h"
#include "game/economy/save_file.h"

#include "engine/core/string_hash.h"
#include "engine/platform/app_events.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/reachability.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/services/user_store.h"
#include "engine/ui/core/data_source.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_utilities.h"
#include "game/core/singleton.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_economy.h"
#include "game/economy/inventory_items_manager.h"
#include "game/economy/leaderboard_manager.h"
#include "game/economy/power_up_manager.h"
#include "game/economy/rewarded_ad_manager.h"
#include "game/run/level.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>

namespace
{
constexpr const char* c_servicesFolder = "xml/Services/";

Plinth::UserHandle* FirstUserSlot()
{
    Plinth::UserStore* store = Plinth::ServiceManager::GetInstance()->GetUserStore();
    return store != nullptr ? store->GetUserSlotHandle(0) : nullptr;
}
} // namespace

void Game::HoldSyncCallbacks(Plinth::User& user)
{
    // Removed first, so that each is held once however often a user is met.
    user.RemovePreSyncCallback(Plinth::Delegate<void(Plinth::User*)>(this, &Game::PreUserSyncCallback));
    user.AddPreSyncCallback(Plinth::Delegate<void(Plinth::User*)>(this, &Game::PreUserSyncCallback));
    user.RemoveSyncCallback(Plinth::Delegate<void(Plinth::User*, bool, const char*)>(this, &Game::UserSyncCallback));
    user.AddSyncCallback(Plinth::Delegate<void(Plinth::User*, bool, const char*)>(this, &Game::UserSyncCallback));
}

void Game::SetupNetwork()
{
    Trace("SetupNetwork");
    // A save still under way finishes before the services take the storage mount.
    GameSave_CloseSave(*this);
    // The provider files choose their blocks by these filters; the content's files are written for
    // the handheld platform the game was made for.
    Plinth::ServiceConfiguration::FilterMap filters;
    filters[Plinth::AsciiString("platform")] = Plinth::AsciiString("ios");
    filters[Plinth::AsciiString("tablet")] = Plinth::AsciiString(IsiPadResolution() ? "true" : "false");
    Plinth::ServiceManager* services = Plinth::ServiceManager::GetInstance();
    services->Initialise(c_servicesFolder, GetVersionText(), &filters);

    Trace("RegisterProviders");
    GetGameNetwork().RegisterProviders();

    InitialiseUserChangedCallbacks();
    // Before the providers start: they read their stored state from this mount as they do.
    services->SetStorageMount(StringHash("save", static_cast<unsigned int>(std::strlen("save"))));
    Trace("InitialiseProviders");
    services->InitialiseProviders();

    if (Plinth::User* user = Plinth::ServiceManager::GetDefaultUser())
    {
        HoldSyncCallbacks(*user);
        Plinth::PlatformLog((std::string("Services: the player is ") + user->GetDisplayName() +
                             (user->IsGuest() ? " (the device's guest)" : ""))
                                .c_str());
    }

    // The player database reloads when another device changes the player's cloud objects.
    m_database.RegisterCloudCallback();

    if (Plinth::IAnalyticsServiceAggregate* analytics = services->GetServiceAggregate<Plinth::IAnalyticsService>())
        analytics->SendUserInformation();
    Plinth::HandleOpenURL::NotifyOfOpen();

    Trace("InventoryItemsManager::Init");
    Singleton<InventoryItemsManager>::Create()->Init();
    AerieSettingsManager* settings = Singleton<AerieSettingsManager>::Create();
    settings->SetGameServices(&m_ownServices);
    settings->Init();
    Singleton<DailyEventManager>::Create()->SetGameServices(&m_ownServices);
    Singleton<PowerUpManager>::Create()->SetGameServices(&m_ownServices);
    LeaderboardManager* boards = Singleton<LeaderboardManager>::Create();
    boards->SetConnected(m_connected);
    // The boards' rank places the ladder's panes; a rank past the int range is off the podium all the same.
    boards->SetRankCallback([](long long rank) {
        DailyEventManager::UpdatePlayerPosition(
            static_cast<int>(std::clamp<long long>(rank, 0, std::numeric_limits<int>::max())));
    });

    // A fixed parameter count of 0 lets the rule's list be as long as it is; the function itself
    // refuses a list without a number first.
    if (auto* mediation = services->GetService<Plinth::IAdMediationService>("Provider_AdMediation"))
        mediation->AddMediationCondition(Plinth::AsciiString("ReviveCountTest"),
                                         Plinth::MediationFunction(this, &Game::AdMediationReviveCountTest), 0,
                                         Plinth::SmartConstValue());
    RewardedAdManager::GetInstance().Initialise();
}

bool Game::AdMediationReviveCountTest(Plinth::MediationCondition*, Plinth::SmartConstValue settings,
                                      Plinth::AdMediationState*)
{
    const Plinth::SmartConstValue limit = settings[0];
    if (!limit.IsNumber())
        return false;
    const int revives = m_level != nullptr ? m_level->GetReviveCount() : 0;
    return revives < limit.AsInt(0);
}

bool Game::CheckAndSetConnectedState()
{
    const bool connected = Plinth::Reachability::ReachabilityForInternetConnection() != 0;
    if (connected != m_connected)
    {
        if (Singleton<LeaderboardManager>::Exists())
            Singleton<LeaderboardManager>::instance->SetConnected(connected);
        SetConnected(connected);
    }
    return m_connected;
}

void Game::InitialiseUserChangedCallbacks()
{
    Plinth::UserHandle* slot = FirstUserSlot();
    if (slot == nullptr)
        return;
    // Removed first, so that however often this runs each is registered once.
    const Plinth::Delegate<void(Plinth::UserHandle*)> before(this, &Game::PreUserChangedCallback);
    const Plinth::Delegate<void(Plinth::UserHandle*)> after(this, &Game::UserChangedCallback);
    slot->RemovePreChangeCallback(before);
    slot->RemoveChangeCallback(after);
    slot->AddPreChangeCallback(before);
    slot->AddChangeCallback(after);
}

void Game::ReleaseUserCallbacks()
{
    if (Plinth::UserHandle* slot = FirstUserSlot())
    {
        slot->RemovePreChangeCallback(Plinth::Delegate<void(Plinth::UserHandle*)>(this, &Game::PreUserChangedCallback));
        slot->RemoveChangeCallback(Plinth::Delegate<void(Plinth::UserHandle*)>(this, &Game::UserChangedCallback));
    }
    Plinth::UserStore* store = Plinth::ServiceManager::GetInstance()->GetUserStore();
    for (int i = 0; store != nullptr && i < store->GetUserSlotCount(); ++i)
    {
        Plinth::UserHandle* handle = store->GetUserSlotHandle(i);
        if (Plinth::User* user = handle != nullptr ? handle->GetUser() : nullptr)
        {
            user->RemovePreSyncCallback(Plinth::Delegate<void(Plinth::User*)>(this, &Game::PreUserSyncCallback));
            user->RemoveSyncCallback(Plinth::Delegate<void(Plinth::User*, bool, const char*)>(this, &Game::UserSyncCallback));
        }
    }
}

void Game::PreUserChangedCallback(Plinth::UserHandle*)
{
    // A run (or its pause) does not go on under another player.
    const int32_t state = GetCurrentState();
    if (state == StatePlayGame || state == StateEndScreen)
        ExitLevel();
    InitialiseUserChangedCallbacks();
}

void Game::UserChangedCallback(Plinth::UserHandle* handle)
{
    InitialiseUserChangedCallbacks();
    Plinth::User* user = handle != nullptr ? handle->GetUser() : nullptr;
    if (user == nullptr)
        return;
    HoldSyncCallbacks(*user);
    Singleton<LeaderboardManager>::Create()->RefreshLeaderboards(false);
    GameClearAndRefreshFriendsList();

    Plinth::User* current = Plinth::ServiceManager::GetDefaultUser();
    std::string name = current != nullptr ? current->GetDisplayName() : "";
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Plinth::SmartPtr<Plinth::Lattice::DataSource>& globals =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource("Globals");
    Plinth::Lattice::DataSourceModifier root = globals->GetModifier();
    root["SignedIn"] = Json::Value(current != nullptr && !current->IsGuest());
    root["UserName"] = Json::Value(name);

    GetGameScreens().OnAccountChanged();
    // Another player's progress: everything is read again at the next load.
    m_database.SetReloadAttributes();
    m_database.ClearAttributes();
    GetGameScreens().InitNewsService();
}

void Game::PreUserSyncCallback(Plinth::User*)
{
    GetGameScreens().ShowSyncStarted();
    m_syncInProgress = true;
}

void Game::UserSyncCallback(Plinth::User*, bool success, const char*)
{
    if (success)
        GetGameScreens().ShowSyncComplete();
    else
        GetGameScreens().ShowSyncFailed();
    m_syncInProgress = false;
    m_database.LoadGame();
    if (Singleton<InventoryItemsManager>::Exists())
        Singleton<InventoryItemsManager>::instance->RefreshInventory(true);
    GetGameScreens().ClearTutorialFlag();
    GetGameScreens().DisplayClassicOrEventLeaderboard();
}
