// The tutorial's flows: which steps a screen asks for as the player's progress stands.

#include "game/screens/tutorial.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/property_map_entry.h"
#include "engine/ui/widgets/component_swipie.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_economy.h"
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
} // namespace

void Tutorial::DoTutorialPlayScreen()
{
    const int level = GameHighestUnlockedLevel();
    DailyEventManager* ladder = Singleton<DailyEventManager>::instance;
    DailyEvent* current = ladder != nullptr ? ladder->GetCurrentEvent() : nullptr;
    const std::string name = ladder != nullptr ? ladder->GetCurrentName() : std::string();
    const std::string display =
        current != nullptr && !current->displayName.empty() ? current->displayName : (current != nullptr ? current->name : "");

    if (level == 0)
        ShowStep("evt_play");
    if (level >= 4 && GameGetAttr("tute") == 0)
    {
        ShowStep("evt_6_menu_1");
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
    const int forced = event != nullptr ? event->forceWeapon : -1;
    const bool introduced = forced == -1 || forced == WEAPON_SHOTGUN || forced == WEAPON_JETPACK || forced == WEAPON_BIKE ||
                            forced == WEAPON_QUASARPACK;
    const WeaponInfo* weapon = introduced ? nullptr : Weapon::FindWeaponInfo(forced);
    if (weapon != nullptr && !weapon->HasWeapon() &&
        std::find(m_forcedWeaponEvents.begin(), m_forcedWeaponEvents.end(), event->key) == m_forcedWeaponEvents.end())
    {
        m_forcedWeaponEvents.push_back(event->key);
        m_tokens["[WEAPONNAME]"] = Translate(weapon->displayName);
        ShowStep(forced == WEAPON_MAGNUM || forced == WEAPON_LIGHTNING ? "evt_force_weapon" : "evt_force_the_weapon");
    }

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
