#include "game/economy/game_economy.h"
#include "game/economy/achievement_manager.h"

#include "engine/render/texture.h"
#include "game/core/game_interfaces.h"
#include "game/core/singleton.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/economy_stand_in.h"
#include "game/economy/internal_database.h"
#include "game/economy/inventory_items_manager.h"
#include "game/economy/leaderboard_manager.h"
#include "game/economy/player_cosmetics.h"

#include <algorithm>
#include <strings.h>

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

// The ladder answers for the daily events once it holds events; until the online settings define
// some, the stand-in's profile does.
DailyEventManager* Ladder()
{
    DailyEventManager* ladder = Singleton<DailyEventManager>::instance;
    return ladder != nullptr && !ladder->GetEvents().empty() ? ladder : nullptr;
}

// The ladder's current event, null outside an event.
DailyEvent* LadderEvent()
{
    DailyEventManager* ladder = Ladder();
    return ladder != nullptr ? ladder->GetCurrentEvent() : nullptr;
}

InternalDatabase* s_database = nullptr;
AerieSettingsManager* s_settings = nullptr;
InventoryItemsManager* s_inventory = nullptr;
} // namespace

void EconomyInstall(InternalDatabase* database, AerieSettingsManager* settings, InventoryItemsManager* inventory)
{
    s_database = database;
    s_settings = settings;
    s_inventory = inventory;
}

bool IsPlayerProgressInstalled()
{
    return s_database != nullptr;
}

void InstallGameEconomy()
{
    SetGameProgress(&s_progress);
}

int GameHighestUnlockedLevel()
{
    const DailyEventManager* ladder = Ladder();
    return ladder != nullptr ? ladder->GetHighestUnlockedLevel() : StandIn().GetHighestUnlockedLevel();
}

int GameTutorialEndLevel()
{
    return DailyEventManager::TutorialEndLevel;
}

bool GameHasArmour()
{
    DailyEventManager* ladder = Ladder();
    return ladder != nullptr ? ladder->HasArmour() : StandIn().GetDailyEvent().armour;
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
    if (name == nullptr)
        return 0;
    return s_database != nullptr ? s_database->getAttr(name) : StandIn().GetAttr(name);
}

void GameSetAttr(const char* name, int value)
{
    if (name == nullptr)
        return;
    if (s_database != nullptr)
        s_database->setAttr(name, value);
    else
        StandIn().SetAttr(name, value);
}

std::string GameGetStringAttr(const char* name)
{
    if (name == nullptr)
        return std::string();
    if (s_database != nullptr)
    {
        const auto& texts = s_database->GetStringAttributes();
        const auto found = texts.find(name);
        return found != texts.end() ? found->second : std::string();
    }
    return StandIn().GetStringAttr(name);
}

void GameSetStringAttr(const char* name, const std::string& value)
{
    if (name == nullptr)
        return;
    if (s_database != nullptr)
        s_database->setStringAttr(name, value);
    else
        StandIn().SetStringAttr(name, value);
}

// Saving is the save file's; the stand-in lives in memory and only notes the request.
void GameSaveAttribute(const char* name)
{
    if (name == nullptr)
        return;
    StandIn().Record(std::string("save ") + name + " 0");
    if (s_database != nullptr)
        s_database->SaveAttribute(name);
}

void GameSaveGame(bool force)
{
    StandIn().Record(std::string("save game ") + (force ? "1" : "0"));
    if (s_database != nullptr)
        s_database->SaveGame(force);
}

void GameIncrementCurrentAttr(const char* name, int amount)
{
    if (name == nullptr)
        return;
    // Called as a run goes on: compared in place, without a copy of either name.
    const std::string& statistic =
        LadderEvent() != nullptr ? Ladder()->GetCurrentAttr() : StandIn().GetDailyEvent().statistic;
    if (statistic.empty() || strcasecmp(statistic.c_str(), name) != 0)
        return;
    GameSetAttr(name, GameGetAttr(name) + amount);
}

int GameEnergy()
{
    return s_database != nullptr ? s_database->GetEnergy() : StandIn().GetBalance("energy");
}

void GameAddEnergy(int amount)
{
    const int taken = amount < 0 ? -std::min(-amount, GameEnergy()) : amount;
    if (s_database != nullptr)
        s_database->AddEnergy(taken);
    else
        StandIn().AddBalance("energy", taken);
}

const Json::Value& GameOnlineSettings()
{
    return s_settings != nullptr ? s_settings->GetSettingsJson() : StandIn().GetSettings();
}

void GameUnlockAchievement(const char* name, int value)
{
    if (name == nullptr)
        return;
    StandIn().Record(std::string("achievement ") + name + " " + std::to_string(value));
    UnlockAchievementByName(name, value);
}

void GamePostAnalyticsEvent(const char* name, int value)
{
    if (name == nullptr)
        return;
    StandIn().Record(std::string("analytics ") + name + " " + std::to_string(value));
    Singleton<AnalyticsBridge>::Create()->PostByName(name, value);
}

bool GameUsePowerUp(int powerUp)
{
    return StandIn().UsePowerUp(powerUp);
}

void GameIncrementCoglingCount()
{
    StandIn().Record("cogling found 1");
    if (DailyEvent* event = LadderEvent(); event != nullptr && !event->collectibleFound)
    {
        // Stored with the event's progress when the run's score is.
        event->collectibleFound = true;
        Ladder()->SetListDirty();
    }
}

bool GameHasInventoryItem(const std::string& item)
{
    return s_inventory != nullptr ? s_inventory->HasItem(item) : StandIn().HasInventoryItem(item);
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
    if (displayName == nullptr)
        return;
    StandIn().SetAnalyticsWeapon(displayName);
    Singleton<AnalyticsBridge>::Create()->SetWeapon(displayName);
}

void GamePostFirstDiscoveryEvent(uint32_t bit)
{
    StandIn().PostFirstDiscoveryEvent(bit);
    Singleton<AnalyticsBridge>::Create()->PostFirstDiscoveryEvent(bit);
}

int GameGetBalance(int kind)
{
    static const char* const c_kinds[] = {"coins", "gems", "shards"};
    if (kind < 0 || kind >= 3)
        return 0;
    if (s_database != nullptr)
        return kind == 0 ? s_database->GetCoins() : kind == 1 ? s_database->GetGems() : s_database->GetShards();
    return StandIn().GetBalance(c_kinds[kind]);
}

void GameAddCoins(int amount)
{
    if (s_database != nullptr)
        s_database->AddCoins(amount);
    else
        StandIn().AddBalance("coins", amount);
    StandIn().Record("bank coins " + std::to_string(amount));
}

void GameAddGems(int amount)
{
    if (s_database != nullptr)
        s_database->AddGems(amount);
    else
        StandIn().AddBalance("gems", amount);
    StandIn().Record("bank gems " + std::to_string(amount));
}

std::string GameEventKey()
{
    if (LadderEvent() != nullptr)
        return Ladder()->GetCurrentEventNameKey();
    return StandIn().GetDailyEvent().key;
}

std::string GameEventStatistic()
{
    if (LadderEvent() != nullptr)
        return Ladder()->GetCurrentAttr();
    return StandIn().GetDailyEvent().statistic;
}

std::string GameEventIcon()
{
    if (LadderEvent() != nullptr)
        return Ladder()->GetEventIcon();
    return StandIn().GetDailyEvent().icon;
}

int GameEventBest()
{
    if (const DailyEvent* event = LadderEvent())
        return event->bestScore;
    return StandIn().GetDailyEvent().best;
}

int GameEventTarget(int medal)
{
    if (medal < 1 || medal > 3)
        return 0;
    if (LadderEvent() != nullptr)
        return Ladder()->GetGoal(medal - 1);
    return StandIn().GetDailyEvent().targets[medal - 1];
}

int GameCurrentEventIndex()
{
    if (LadderEvent() != nullptr)
        return Ladder()->GetCurrentEventIndex();
    return StandIn().GetDailyEvent().index;
}

int GameMedalForScore(long long score)
{
    return LeaderboardManager::MedalForGoals(score, GameEventTarget(1), GameEventTarget(2),
                                             GameEventTarget(3));
}

const char* GameMedalSpriteForScore(long long score)
{
    return LeaderboardManager::MedalSprite(GameMedalForScore(score));
}

const char* GameMedalColourForScore(long long score)
{
    return LeaderboardManager::MedalColour(GameMedalForScore(score));
}

void GameProcessEventScore(int score)
{
    if (LadderEvent() != nullptr)
        Ladder()->ProcessScore(score);
    else
        StandIn().ProcessEventScore(score);
}

void GameUpdateEventRewards()
{
    if (DailyEventManager* ladder = Ladder())
        ladder->UpdateRewards();
}

void GameSubmitEventScore(int score)
{
    if (Singleton<LeaderboardManager>::Exists() && Singleton<LeaderboardManager>::instance->IsConnected())
        Singleton<LeaderboardManager>::instance->SubmitEventScore(score);
}

void GameSubmitClassicScore(int score)
{
    if (Singleton<LeaderboardManager>::Exists())
        Singleton<LeaderboardManager>::instance->SubmitClassicSprintScore(score);
}

std::string GameEventForceCharacter()
{
    return LadderEvent() != nullptr ? Ladder()->GetForceCharacter() : std::string();
}

bool GameHasUncollectedRunReward()
{
    return StandIn().HasUncollectedRunReward();
}
