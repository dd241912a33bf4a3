#include "game/core/game_interfaces.h"

#include "engine/render/texture.h"

#include <cctype>

namespace
{
GameScreens s_noScreens;
GameScreens* s_screens = &s_noScreens;
GameEconomyInterface s_economy;
} // namespace

GameScreens& GetGameScreens()
{
    return *s_screens;
}

void SetGameScreens(GameScreens* screens)
{
    s_screens = screens != nullptr ? screens : &s_noScreens;
}

bool AreGameScreensInstalled()
{
    return s_screens != &s_noScreens;
}

void SetGameEconomyInterface(const GameEconomyInterface& economy)
{
    s_economy = economy;
}

const GameEconomyInterface& GetGameEconomyInterface()
{
    return s_economy;
}

int GameHighestUnlockedLevel()
{
    return s_economy.GetHighestUnlockedLevel != nullptr ? s_economy.GetHighestUnlockedLevel() : 0;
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

bool GameHasInventoryItem(const std::string& item)
{
    return s_economy.HasInventoryItem != nullptr && s_economy.HasInventoryItem(item);
}

std::string GameEventIcon()
{
    return s_economy.GetEventIcon != nullptr ? s_economy.GetEventIcon() : std::string();
}

bool GameUsePowerUp(int powerUp)
{
    return s_economy.UsePowerUp == nullptr || s_economy.UsePowerUp(powerUp);
}

void GameIncrementCoglingCount()
{
    if (s_economy.IncrementCoglingCount != nullptr)
        s_economy.IncrementCoglingCount();
}

void GameLoadCosmetics()
{
    if (s_economy.LoadCosmetics != nullptr)
        s_economy.LoadCosmetics();
}

void GameUnloadCosmetics()
{
    if (s_economy.UnloadCosmetics != nullptr)
        s_economy.UnloadCosmetics();
}

Plinth::SmartPtr<Plinth::Texture2D> GameCurrentTextureForWeapon(int weaponType)
{
    return s_economy.GetCurrentTextureForWeapon != nullptr ? s_economy.GetCurrentTextureForWeapon(weaponType)
                                                           : Plinth::SmartPtr<Plinth::Texture2D>();
}

Plinth::SmartPtr<Plinth::Texture2D> GameCurrentBikeMountTexture()
{
    return s_economy.GetCurrentBikeMountTexture != nullptr ? s_economy.GetCurrentBikeMountTexture()
                                                           : Plinth::SmartPtr<Plinth::Texture2D>();
}

Plinth::SmartPtr<Plinth::Texture2D> GameSpecialAttackTexture(int characterIndex)
{
    return s_economy.GetSpecialAttackTexture != nullptr ? s_economy.GetSpecialAttackTexture(characterIndex)
                                                        : Plinth::SmartPtr<Plinth::Texture2D>();
}

int GameCharacterIndex()
{
    return s_economy.GetCharacterIndex != nullptr ? s_economy.GetCharacterIndex() : 0;
}

void GameSetCharacterVariation(int variation)
{
    if (s_economy.SetCharacterVariation != nullptr)
        s_economy.SetCharacterVariation(variation);
}

void GameSetAnalyticsWeapon(const char* displayName)
{
    if (s_economy.SetAnalyticsWeapon != nullptr && displayName != nullptr)
        s_economy.SetAnalyticsWeapon(displayName);
}

void GamePostFirstDiscoveryEvent(uint32_t bit)
{
    if (s_economy.PostFirstDiscoveryEvent != nullptr)
        s_economy.PostFirstDiscoveryEvent(bit);
}

std::string GameEventStatistic()
{
    return s_economy.GetEventStatistic != nullptr ? s_economy.GetEventStatistic() : std::string();
}

void GameIncrementCurrentAttr(const char* name, int amount)
{
    if (name == nullptr)
        return;
    const std::string statistic = GameEventStatistic();
    const std::string wanted(name);
    if (statistic.empty() || statistic.size() != wanted.size())
        return;
    for (size_t i = 0; i < wanted.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(statistic[i])) != std::tolower(static_cast<unsigned char>(wanted[i])))
            return;
    }
    GameSetAttr(name, GameGetAttr(name) + amount);
}

// The play state's and the level's requests of the economy.

int GameGetBalance(int kind)
{
    return s_economy.GetBalance != nullptr ? s_economy.GetBalance(kind) : 0;
}
void GameAddCoins(int amount)
{
    if (s_economy.AddCoins != nullptr)
        s_economy.AddCoins(amount);
}
void GameAddGems(int amount)
{
    if (s_economy.AddGems != nullptr)
        s_economy.AddGems(amount);
}
std::string GameEventKey()
{
    return s_economy.GetEventKey != nullptr ? s_economy.GetEventKey() : std::string();
}
int GameEventBest()
{
    return s_economy.GetEventBest != nullptr ? s_economy.GetEventBest() : -1;
}
int GameEventTarget(int medal)
{
    return s_economy.GetEventTarget != nullptr ? s_economy.GetEventTarget(medal) : 0;
}
int GameCurrentEventIndex()
{
    return s_economy.GetCurrentEventIndex != nullptr ? s_economy.GetCurrentEventIndex() : -1;
}
void GameProcessEventScore(int score)
{
    if (s_economy.ProcessEventScore != nullptr)
        s_economy.ProcessEventScore(score);
}
bool GameHasUncollectedRunReward()
{
    return s_economy.HasUncollectedRunReward != nullptr && s_economy.HasUncollectedRunReward();
}
