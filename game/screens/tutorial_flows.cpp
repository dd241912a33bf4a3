// The tutorial's flows: which steps a screen asks for as the player's progress stands.

#include "game/screens/tutorial.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/property_map_entry.h"
#include "engine/ui/widgets/component_swipie.h"
#include "game/core/game_context.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/economy/player_cosmetics.h"
#include "game/screens/main_menu.h"
#include "game/run/actors/player.h"
#include "game/run/actors/weapon.h"

#include <algorithm>

using namespace Plinth;

namespace
{
// The tie-in's event, whose hero arrives with his own weapon on page 5 of the weapon list.
constexpr const char* c_tieInEvent = "Wraith Warden";
constexpr int c_tieInWeaponPage = 5;
// An event run's price in energy units.
constexpr int c_eventRunEnergy = 1000;
// The fourth rung's event, whose retry lesson shows whatever medal the run earned.
constexpr const char* c_weaponsTestEvent = "Weapons Test";
// The analytics' discovery bit of the level-up the menu forces, and its tutorial stage.
constexpr uint32_t c_forcedLevelUpDiscovery = 512;
constexpr int c_forcedLevelUpStage = 5;

// Null while no menu exists. The caller then takes the menu as free of dialogs and as not
// following a run.
MainMenu* Menu()
{
    return Singleton<MainMenu>::Exists() ? Singleton<MainMenu>::instance : nullptr;
}

// Without a game context the hero counts as level 1, the same level that calls for the level-up
// lesson on the third rung.
int HeroLevel()
{
    GameContext* game = GameContext::GetInstance();
    return game != nullptr ? game->GetServices().GetCharacterLevel() : 1;
}
} // namespace

// Asks for at most one step a call, picked by the highest unlocked level. Levels above 4 get none.
void Tutorial::DoTutorialMainScreen(int medalTier, int medalAwarded, bool force)
{
    // The panel counts as open when it is both enabled and visible. This test comes before any
    // look at force, so a forced call is stopped by it too.
    UIComponentPath playSettings(".PlayScreen@SettingsRoot");
    if (Component* settings = playSettings.get(); settings != nullptr && settings->IsEnabled() && settings->IsVisible())
        return;
    const int level = GameHighestUnlockedLevel();
    if (level > 4)
        return;
    // Without a ladder the name stays empty, which rules out the retry lessons of levels 1 and 2.
    DailyEventManager* ladder = Singleton<DailyEventManager>::instance;
    const std::string name = ladder != nullptr ? ladder->GetCurrentName() : std::string();
    const bool noNewMedal = medalAwarded < 1;
    MainMenu* menu = Menu();
    // Looked at for levels 0 and 2; the lessons of levels 1, 3 and 4 are asked for whatever dialog
    // covers the menu.
    const bool menuFree = menu == nullptr || menu->NoDialogShowing();

    switch (level)
    {
    case 0:
        if (!menuFree && !force)
            return;
        if (menu != nullptr && menu->ShowFollowsRun())
        {
            ShowStep("evt_1_retry_1");
        }
        else
        {
            // The settings' closing brings back a welcome they cut short, not one already read.
            const char* welcome = GameEconomyMigrated() ? "evt_1_menu_1a" : "evt_1_menu_1";
            if (force && WasReadThrough(welcome))
                return;
            // Set just when the welcome is about to show; the returns above leave the character
            // index as it was.
            PlayerCosmetics::SetCharacterIndex(0);
            ShowStep(welcome);
        }
        break;
    case 1:
        // With an event named and medalAwarded 0 this is the retry lesson; with medalAwarded 1, or
        // no current event, it is the menu lesson.
        ShowStep(noNewMedal && !name.empty() ? "evt_2_retry_1" : "evt_2_menu_1");
        break;
    case 2:
        // The third rung needs a stronger hero: the level-up is taught even over another dialog.
        if (HeroLevel() == 1)
        {
            ShowStep("tutorial_levelup");
            // ShowStep returns nothing, so both posts are made on each pass through here, whether
            // the step shows, waits or is already up.
            if (Singleton<AnalyticsBridge>::Exists())
            {
                Singleton<AnalyticsBridge>::instance->PostFirstDiscoveryEvent(c_forcedLevelUpDiscovery);
                Singleton<AnalyticsBridge>::instance->PostTutorialEvent(c_forcedLevelUpStage);
            }
        }
        else if (menuFree)
        {
            // With an event named, a first medal (tier 0, awarded 2) leads to the gems, while tier
            // 1 with awarded 2, or no new medal at all, gives the retry lesson.
            ShowStep(!name.empty() && (medalTier != 0 || noNewMedal) ? "evt_3_retry_1" : "tutorial_gems");
        }
        break;
    case 3:
        ShowStep(name == c_weaponsTestEvent ? "evt_4_retry_1" : (noNewMedal ? "evt_4_menu_2" : "evt_4_menu_1"));
        break;
    case 4:
        // Just the first medal counts: held 0 and earned 1 shows the step, held 1 and earned 2
        // shows nothing.
        if (medalTier == 0 && medalAwarded >= 1)
            ShowStep("evt_5_menu_1");
        break;
    default:
        break;
    }
}

// The checks stand alone, so one opening can ask for several steps. The first takes a free screen
// and the others queue in the order of the lines here, which makes that order the player's reading
// order.
void Tutorial::DoTutorialPlayScreen()
{
    const int level = GameHighestUnlockedLevel();
    DailyEventManager* ladder = Singleton<DailyEventManager>::instance;
    DailyEvent* current = ladder != nullptr ? ladder->GetCurrentEvent() : nullptr;
    const std::string name = ladder != nullptr ? ladder->GetCurrentName() : std::string();
    // The display name, else the plain name, else empty without an event. The "Marathon Man" check
    // compares this text; the other checks compare the ladder's current name.
    const std::string display =
        current != nullptr && !current->displayName.empty() ? current->displayName : (current != nullptr ? current->name : "");

    if (level == 0)
        ShowStep("evt_play");
    if (level >= 4 && GameGetAttr("tute") == 0)
    {
        ShowStep("evt_6_menu_1");
        // Set before the exit button is looked at below, so the button is already enabled on the
        // visit that asks for this step.
        GameSetAttr("tute", 1);
        GameSaveAttribute("tute");
    }
    UIComponentPath exitButton(".PlayScreen@ExitButton");
    if (Component* exit = exitButton.get())
        exit->SetEnabled(GameGetAttr("tute") != 0);
    if (name == c_tieInEvent && GameGetAttr("WraithwardenPack1Available") == 0)
    {
        ShowStep("evt_ww_intro");
        UIComponentPath weapons(".PlayScreen@GunSwipeArea");
        if (ComponentSwipie* swipie = weapons.getAs<ComponentSwipie>())
            swipie->SetCurrentPage(c_tieInWeaponPage, false);
    }
    if (name == "Zombie Rufus")
        ShowStep("evt_zombie_rufus");
    // At most one of the three bomb warnings is asked for. They have no launch flag, so they come
    // back each time the screen opens for such an event.
    if (name == "bomb_sprint")
        ShowStep("avoid_bombs_tute");
    else if (name == "blade_of_glory")
        ShowStep("avoid_bombs_tute_2");
    else if (name == "bombs_away" || name == "high_explosives")
        ShowStep("avoid_bombs_tute_3");
    if (level == 7 && display == "Marathon Man" && !m_shownPowerUps)
    {
        ShowStep("evt_powerups_1");
        m_shownPowerUps = true;
    }
    if (Player::defaultWeapon == WEAPON_SHOTGUN && name == "Lost Vampires" && !m_shownLostVampires)
    {
        ShowStep("evt_lost_vampires");
        m_shownLostVampires = true;
    }
    if (name == "Apocalypse" && !m_shownApocalypse)
    {
        ShowStep("evt_apocalypse");
        m_shownApocalypse = true;
    }
    if (name == "Winter is Coming" && !m_shownWinter)
    {
        ShowStep("evt_winter_is_coming");
        m_shownWinter = true;
    }

    // The weapon an event forces on the player, introduced once a launch for each event, unless it
    // is one every player has (the shotgun) or one that is not held in the hands.
    const DailyEvent* event = ladder != nullptr && current != nullptr ? ladder->FindEvent(current->key.c_str()) : nullptr;
    // Stands at -1 when there is no event, which makes introduced true and weapon null. That is
    // what keeps event->key below from being read through a null event.
    const int forced = event != nullptr ? event->forceWeapon : -1;
    const bool introduced = forced == -1 || forced == WEAPON_SHOTGUN || forced == WEAPON_JETPACK || forced == WEAPON_BIKE ||
                            forced == WEAPON_QUASARPACK;
    const WeaponInfo* weapon = introduced ? nullptr : Weapon::FindWeaponInfo(forced);
    if (weapon != nullptr && !weapon->HasWeapon() &&
        std::find(m_forcedWeaponEvents.begin(), m_forcedWeaponEvents.end(), event->key) == m_forcedWeaponEvents.end())
    {
        // Remembered by event and not by weapon: two events that force the same weapon each
        // introduce it once.
        m_forcedWeaponEvents.push_back(event->key);
        // Written before the step is asked for, as a free screen may show the text at once.
        m_tokens["[WEAPONNAME]"] = Translate(weapon->displayName);
        ShowStep(forced == WEAPON_MAGNUM || forced == WEAPON_LIGHTNING ? "evt_force_weapon" : "evt_force_the_weapon");
    }

    // With 999 units the hint shows, with 1000 it does not. Levels below the tutorial's end are
    // passed over without using up the launch's one showing.
    if (GameEnergy() < c_eventRunEnergy && !(level < GameTutorialEndLevel()) && !m_shownNoEnergy)
    {
        m_shownNoEnergy = true;
        ShowStep("evt_no_energy");
    }
}

void Tutorial::DoTutorialInGame()
{
    const int level = GameHighestUnlockedLevel();
    if (level == 0)
        ShowStep("evt_1_sprint_1");
    else if (level == 1)
        ShowStep("evt_2_sprint_1");
}
