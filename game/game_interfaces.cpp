#include "game/game_interfaces.h"

#include "engine/platform/platform_log.h"
#include "game/core/game_interfaces.h"

#include <string>

void RegisterGameInterfaces()
{
    // None of the three libraries exists yet, so every table stays as it is; each fills its
    // entries here as it lands.
    const GameActorsInterface& actors = GetGameActorsInterface();
    const GameScreensInterface& screens = GetGameScreensInterface();
    const GameEconomyInterface& economy = GetGameEconomyInterface();

    struct Slot
    {
        const char* name;
        bool filled;
    };
    const Slot slots[] = {
        {"actors: weapon rate of fire", actors.GetWeaponRateOfFire != nullptr},
        {"screens: back button", screens.BackButtonPressed != nullptr},
        {"economy: highest unlocked level", economy.GetHighestUnlockedLevel != nullptr},
    };
    for (const Slot& slot : slots)
    {
        if (!slot.filled)
            Plinth::PlatformLog((std::string("Game interface left empty: ") + slot.name).c_str());
    }
}
