#include "game/economy/game_economy.h"

#include "engine/render/texture.h"
#include "game/core/game_interfaces.h"
#include "game/economy/economy_stand_in.h"
#include "game/economy/player_cosmetics.h"

#include <cctype>

namespace
{
EconomyStandIn& StandIn()
{
    return EconomyStandIn::GetInstance();
}

// The foundations' view of the player's progress.
class EconomyProgress : public GameProgress
{
public:
    int GetHighestUnlockedLevel() override { return GameHighestUnlockedLevel(); }
};

EconomyProgress s_progress;
} // namespace

void InstallGameEconomy()
{
    SetGameProgress(&s_progress);
}

int GameHighestUnlockedLevel()
{
    return StandIn().GetHighestUnlockedLevel();
}

int GameTutorialEndLevel()
{
    return EconomyStandIn::c_tutorialEndLevel;
}

bool GameHasArmour()
{
    return StandIn().GetDailyEvent().armour;
}

int GameStatForLevel(int stat, int level)
{
    return PlayerCosmetics::GetStatForLevel(stat, level);
}

int GameHurtSound()
{
    return PlayerCosmetics::GetHurtSound();
}

int GameGetAttr(const char* name)
{
    return name != nullptr ? StandIn().GetAttr(name) : 0;
}

void GameSetAttr(const char* name, int value)
{
    if (name != nullptr)
        StandIn().SetAttr(name, value);
}

std::string GameGetStringAttr(const char* name)
{
    return name != nullptr ? StandIn().GetStringAttr(name) : std::string();
}

void GameSetStringAttr(const char* name, const std::string& value)
{
    if (name != nullptr)
        StandIn().SetStringAttr(name, value);
}

// Saving is the save file's; the stand-in lives in memory and only notes the request.
void GameSaveAttribute(const char* name)
{
    if (name != nullptr)
        StandIn().Record(std::string("save ") + name + " 0");
}

void GameSaveGame(bool force)
{
    StandIn().Record(std::string("save game ") + (force ? "1" : "0"));
}

void GameIncrementCurrentAttr(const char* name, int amount)
{
    if (name == nullptr)
        return;
    const std::string& statistic = StandIn().GetDailyEvent().statistic;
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

int GameEnergy()
{
    return StandIn().GetBalance("energy");
}

const Json::Value& GameOnlineSettings()
{
    return StandIn().GetSettings();
}

void GameUnlockAchievement(const char* name, int value)
{
    if (name != nullptr)
        StandIn().Record(std::string("achievement ") + name + " " + std::to_string(value));
}

void GamePostAnalyticsEvent(const char* name, int value)
{
    if (name != nullptr)
        StandIn().Record(std::string("analytics ") + name + " " + std::to_string(value));
}

bool GameUsePowerUp(int powerUp)
{
    return StandIn().UsePowerUp(powerUp);
}

void GameIncrementCoglingCount()
{
    StandIn().Record("cogling found 1");
}

bool GameHasInventoryItem(const std::string& item)
{
    return StandIn().HasInventoryItem(item);
}

void GameLoadCosmetics()
{
    PlayerCosmetics::LoadContent();
}

void GameUnloadCosmetics()
{
    PlayerCosmetics::UnloadContent();
}

Plinth::SmartPtr<Plinth::Texture2D> GameCurrentTextureForWeapon(int weaponType)
{
    return PlayerCosmetics::GetCurrentTextureForWeapon(weaponType);
}

Plinth::SmartPtr<Plinth::Texture2D> GameCurrentBikeMountTexture()
{
    return PlayerCosmetics::GetCurrentBikeMountTexture();
}

Plinth::SmartPtr<Plinth::Texture2D> GameSpecialAttackTexture(int characterIndex)
{
    return PlayerCosmetics::GetSpecialAttackTexture(characterIndex);
}

int GameCharacterIndex()
{
    return PlayerCosmetics::GetCharacterIndex();
}

void GameSetCharacterVariation(int variation)
{
    PlayerCosmetics::SetCharacterVariation(variation);
}

void GameSetAnalyticsWeapon(const char* displayName)
{
    if (displayName != nullptr)
        StandIn().SetAnalyticsWeapon(displayName);
}

void GamePostFirstDiscoveryEvent(uint32_t bit)
{
    StandIn().PostFirstDiscoveryEvent(bit);
}

int GameGetBalance(int kind)
{
    static const char* const c_kinds[] = {"coins", "gems", "shards"};
    return kind >= 0 && kind < 3 ? StandIn().GetBalance(c_kinds[kind]) : 0;
}

void GameAddCoins(int amount)
{
    StandIn().AddBalance("coins", amount);
    StandIn().Record("bank coins " + std::to_string(amount));
}

void GameAddGems(int amount)
{
    StandIn().AddBalance("gems", amount);
    StandIn().Record("bank gems " + std::to_string(amount));
}

std::string GameEventKey()
{
    return StandIn().GetDailyEvent().key;
}

std::string GameEventStatistic()
{
    return StandIn().GetDailyEvent().statistic;
}

std::string GameEventIcon()
{
    return StandIn().GetDailyEvent().icon;
}

int GameEventBest()
{
    return StandIn().GetDailyEvent().best;
}

int GameEventTarget(int medal)
{
    return medal >= 1 && medal <= 3 ? StandIn().GetDailyEvent().targets[medal - 1] : 0;
}

int GameCurrentEventIndex()
{
    return StandIn().GetDailyEvent().index;
}

void GameProcessEventScore(int score)
{
    StandIn().ProcessEventScore(score);
}

bool GameHasUncollectedRunReward()
{
    return StandIn().HasUncollectedRunReward();
}
