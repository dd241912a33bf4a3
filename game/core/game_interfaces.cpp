#include "game/core/game_interfaces.h"

namespace
{
GameActorsInterface s_actors;
GameScreensInterface s_screens;
GameEconomyInterface s_economy;
} // namespace

void SetGameActorsInterface(const GameActorsInterface& actors)
{
    s_actors = actors;
}

const GameActorsInterface& GetGameActorsInterface()
{
    return s_actors;
}

void SetGameScreensInterface(const GameScreensInterface& screens)
{
    s_screens = screens;
}

const GameScreensInterface& GetGameScreensInterface()
{
    return s_screens;
}

void SetGameEconomyInterface(const GameEconomyInterface& economy)
{
    s_economy = economy;
}

const GameEconomyInterface& GetGameEconomyInterface()
{
    return s_economy;
}

float* GameWeaponRateOfFire(int weaponType)
{
    return s_actors.GetWeaponRateOfFire != nullptr ? s_actors.GetWeaponRateOfFire(weaponType) : nullptr;
}

void GameBackButtonPressed()
{
    if (s_screens.BackButtonPressed != nullptr)
        s_screens.BackButtonPressed();
}

int GameHighestUnlockedLevel()
{
    return s_economy.GetHighestUnlockedLevel != nullptr ? s_economy.GetHighestUnlockedLevel() : 0;
}
