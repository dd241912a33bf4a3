#include "game/game_interfaces.h"

#include "engine/platform/platform_log.h"
#include "engine/services/providers/admediation/provider_admediation.h"
#include "engine/services/providers/apple/online_store.h"
#include "engine/services/providers/apple/provider_apple.h"
#include "engine/services/providers/gamecenter/provider_gamecenter.h"
#include "engine/services/providers/chartboost/provider_chartboost.h"
#include "engine/services/providers/facebook/provider_facebook.h"
#include "engine/services/providers/google/provider_google.h"
#include "engine/services/providers/mopub/provider_mopub.h"
#include "engine/services/providers/kontagent/provider_kontagent.h"
#include "engine/services/providers/localnotify/provider_local_notify.h"
#include "engine/services/providers/twitter/provider_twitter.h"
#include "engine/services/service_manager.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/classic_runs.h"
#include "game/core/game_interfaces.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/game_economy.h"
#include "game/economy/inventory_items_manager.h"
#include "game/core/game_context.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"
#include "game/run/level_host.h"
#include "game/screens/game_screens.h"
#include "online/adapters/aerie/aerie_store_service.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/adapters/aerie/provider_aerie_webview.h"

#include <string>

namespace
{
// The economy names a weapon's free-ammunition attribute after the weapon.
class ProgramActors : public GameActors
{
public:
    std::string GetWeaponName(int weapon) override { return Weapon::GetWeaponName(weapon); }
    int GetWeaponCount() override
    {
        int count = 0;
        for (const WeaponInfo* weapon : Weapon::GetWeapons())
            count += weapon->HasWeapon() ? 1 : 0;
        return count;
    }
    // The save file's run state: the level's record, then the actors'.
    bool SaveLevelState(Plinth::File* file) override
    {
        GameContext* game = GameContext::GetInstance();
        return game != nullptr && game->GetLevel() != nullptr && game->GetLevel()->SaveState(file);
    }
    bool SaveActorState(Plinth::File* file) override { return ActorManager::SaveState(file); }
    bool IsTutorialRun() override { return LevelIsTutorial(); }
};

// The program's providers, in the game's order. The online provider hosts the online client, which
// keeps the player's state on the device and, given a universe, with the service; the game reaches
// it by interface only.
class ProgramNetwork : public GameNetwork
{
public:
    void RegisterProviders() override
    {
        // The developer's profile replaces the local player's state before it is first read; the
        // runs have already read (and vouched for) the file.
        const std::string& profile = ClassicRuns::Get().GetProfile();
        if (!profile.empty())
            Plinth::Provider_Aerie::SetRunProfile(profile);
        Plinth::ServiceProviders::RegisterProvider_Aerie();
        // The account's page: the online service's dashboard in a web view.
        Plinth::ServiceProviders::RegisterProvider_AerieWebview();
        // The dashboard's Facebook sign-in, and the end screen's Facebook post.
        Plinth::ServiceProviders::RegisterProvider_Facebook();
        // The dashboard's Google sign-in, and the deep links that come through Google.
        Plinth::ServiceProviders::RegisterProvider_Google();
        // The end screen's Twitter button posts through it.
        Plinth::ServiceProviders::RegisterProvider_Twitter();
        // The menu's banner, interstitials and native ads.
        Plinth::ServiceProviders::RegisterProvider_MoPub();
        // The analytics mapping's calls go to the Kontagent service, kept on the device until it
        // has a key and the player an online id.
        Plinth::ServiceProviders::RegisterProvider_Kontagent();
        // Rewarded videos, and the interstitials the MoPub provider hands to its custom event.
        Plinth::ServiceProviders::RegisterProvider_Chartboost();
        // Placements by name over the ad networks' spaces, after the analytics as the game orders them.
        Plinth::ServiceProviders::RegisterProvider_AdMediation();
        Plinth::ServiceProviders::RegisterProvider_Apple();
        // The game network: its sign-in, achievements, leaderboards and screens.
        Plinth::ServiceProviders::RegisterProvider_GameCenter();
        // Last: the reminders the game schedules as it pauses, and the deep links of the one opened.
        Plinth::ServiceProviders::RegisterProvider_LocalNotify();
    }
    bool ComposeSupportEmail() override
    {
        Plinth::ServiceManager* services = Plinth::ServiceManager::GetInstance();
        Plinth::Provider_Aerie* aerie = services != nullptr ? services->GetProvider<Plinth::Provider_Aerie>() : nullptr;
        return aerie != nullptr && aerie->ComposeSupportEmail();
    }
};
// Platform purchases are settled with the online provider's store while it runs.
Plinth::IStoreService* ProgramOnlineStore()
{
    Plinth::Provider_Aerie* provider = Plinth::ServiceManager::GetInstance()->GetProvider<Plinth::Provider_Aerie>();
    return provider != nullptr ? provider->GetStoreService() : nullptr;
}
} // namespace

void RegisterGameInterfaces()
{
    InstallGameEconomy();

    Kelm::InstallSpriteFrameSource();
    ScreensInstall();

    static ProgramNetwork s_network;
    SetGameNetwork(&s_network);
    static ProgramActors s_actors;
    SetGameActors(&s_actors);
    Plinth::SetOnlineStoreLookup(&ProgramOnlineStore);

    // What is not built yet runs without its object; each installs its objects
    // here as they land.
    struct Slot
    {
        const char* name;
        bool filled;
    };
    const Slot slots[] = {
        {"widgets: sprite frames", Plinth::Lattice::GetSpriteFrameSource().FindFrame != nullptr},
        {"screens", AreGameScreensInstalled()},
        {"progress", IsGameProgressInstalled()},
        {"economy: the inventory's change notes", InventoryItemsManager::HasChangeNotes()},
        {"network: providers", IsGameNetworkInstalled()},
        {"actors", AreGameActorsInstalled()},
        {"network: the online store for platform purchases", Plinth::HasOnlineStoreLookup()},
    };
    for (const Slot& slot : slots)
    {
        if (!slot.filled)
            Plinth::PlatformLog((std::string("Game interface left empty: ") + slot.name).c_str());
    }
}
