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

bool GameEffectsReady()
{
    return s_screens.AreEffectsReady == nullptr || s_screens.AreEffectsReady();
}

int GameTutorialEndLevel()
{
    return s_economy.GetTutorialEndLevel != nullptr ? s_economy.GetTutorialEndLevel() : 4;
}

bool GameHasArmour()
{
    return s_economy.HasArmour != nullptr && s_economy.HasArmour();
}

int GameStatForLevel(int stat, int level)
{
    if (s_economy.GetStatForLevel != nullptr)
        return s_economy.GetStatForLevel(stat, level);
    return stat >= 0 && stat < 5 ? c_heroStatDefaults[stat] : 0;
}

int GameHurtSound()
{
    return s_economy.GetHurtSound != nullptr ? s_economy.GetHurtSound() : 2;
}

int GameGetAttr(const char* name)
{
    return s_economy.GetAttr != nullptr && name != nullptr ? s_economy.GetAttr(name) : 0;
}

void GameSetAttr(const char* name, int value)
{
    if (s_economy.SetAttr != nullptr && name != nullptr)
        s_economy.SetAttr(name, value);
}

std::string GameGetStringAttr(const char* name)
{
    return s_economy.GetStringAttr != nullptr && name != nullptr ? s_economy.GetStringAttr(name) : std::string();
}

void GameSetStringAttr(const char* name, const std::string& value)
{
    if (s_economy.SetStringAttr != nullptr && name != nullptr)
        s_economy.SetStringAttr(name, value);
}

void GameSaveAttribute(const char* name)
{
    if (s_economy.SaveAttribute != nullptr && name != nullptr)
        s_economy.SaveAttribute(name);
}

void GameSaveGame(bool force)
{
    if (s_economy.SaveGame != nullptr)
        s_economy.SaveGame(force);
}

int GameEnergy()
{
    return s_economy.GetEnergy != nullptr ? s_economy.GetEnergy() : 0;
}

const Json::Value& GameOnlineSettings()
{
    return s_economy.GetSettings != nullptr ? s_economy.GetSettings() : Json::Value::nullSingleton();
}

void GameUnlockAchievement(const char* name, int value)
{
    if (s_economy.UnlockAchievement != nullptr && name != nullptr)
        s_economy.UnlockAchievement(name, value);
}

void GamePostAnalyticsEvent(const char* name, int value)
{
    if (s_economy.PostAnalyticsEvent != nullptr && name != nullptr)
        s_economy.PostAnalyticsEvent(name, value);
}
