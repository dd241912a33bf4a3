#include "game/economy/game_economy.h"
#include "game/economy/achievement_manager.h"

#include "engine/render/texture.h"
#include "game/core/game_interfaces.h"
#include "game/core/run_trace.h"
#include "game/core/singleton.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/economy_stand_in.h"
#include "game/economy/internal_database.h"
#include "game/economy/inventory_items_manager.h"
#include "game/economy/leaderboard_manager.h"
#include "game/economy/player_cosmetics.h"
#include "game/economy/power_up_manager.h"

#include "game/core/run_trace.h"

#include <cstdio>
#include <strings.h>

namespace
{
EconomyStandIn& StandIn()
{
    return EconomyStandIn::GetInstance();
}

std::vector<std::string>* s_recorder = nullptr;

// One line "kind name value" to the run trace (and a test's recorder), built in place: a kill or a
// power-up books one as the run goes on, and a frame of the run makes nothing it keeps.
void Record(const char* kind, const char* name, long long value)
{
    char line[192];
    std::snprintf(line, sizeof line, "%s %s %lld", kind, name, value);
    TraceRunEvent(RunEvent::Record, line);
    if (s_recorder != nullptr)
        s_recorder->emplace_back(line);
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

void SetEconomyRecorder(std::vector<std::string>* recorder)
{
    s_recorder = recorder;
}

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
void GameReserveRunAttributes()
{
    if (s_database == nullptr)
        return;
    static const char* const c_runAttributes[] = {"specialKills", "maxSpecialKills", "highFives", "maxHighFives",
                                                  "distOnHog",    "shardsCollected", "gemBagP",   "tuteCoins"};
    for (const char* name : c_runAttributes)
        s_database->ReserveAttr(name);
}

void GameSaveAttribute(const char* name)
{
    if (name == nullptr)
        return;
    Record("save", name, 0);
    if (s_database != nullptr)
        s_database->SaveAttribute(name);
}

void GameSaveGame(bool force)
{
    Record("save", "game", force ? 1 : 0);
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

const Json::Value& GameOnlineSettings()
{
    // Without the settings manager there are no settings: every reader takes its default.
    return s_settings != nullptr ? s_settings->GetSettingsJson() : Json::Value::nullSingleton();
}

void GameUnlockAchievement(const char* name, int value)
{
    if (name == nullptr)
        return;
    Record("achievement", name, value);
    UnlockAchievementByName(name, value);
}

void GamePostAnalyticsEvent(const char* name, int value)
{
    if (name == nullptr)
        return;
    Record("analytics", name, value);
    Singleton<AnalyticsBridge>::Create()->PostByName(name, value);
}

namespace
{
// Made on first use, and always over the player's progress installed now.
PowerUpManager& PowerUps()
{
    PowerUpManager* powerUps = Singleton<PowerUpManager>::Create();
    powerUps->SetPlayerProgress(s_database, s_settings, s_inventory);
    return *powerUps;
}
} // namespace

bool GameUsePowerUp(int powerUp)
{
    PowerUpManager& powerUps = PowerUps();
    const bool usesLeft = powerUps.UsePowerUp(powerUp);
    // The run's trace shows each use with the free uses it left.
    if (const PowerUp* used = powerUps.GetPowerUpByType(powerUp))
        Record("powerup", used->shortName.c_str(), used->UsesLeft());
    return usesLeft;
}

bool GameIsPowerUpAvailable(int powerUp)
{
    return PowerUps().IsPowerUpAvailable(powerUp);
}

void GameUpdatePowerUps(float seconds)
{
    PowerUps().Update(seconds);
}

void GameSchedulePowerUpNotifications()
{
    PowerUps().ScheduleNotifications();
}

const Json::Value& GameCurrentEventSettings()
{
    if (LadderEvent() == nullptr || s_settings == nullptr)
        return Json::Value::nullSingleton();
    const Json::Value& settings = s_settings->GetSettingsJson();
    const Json::Value& events = settings.isObject() ? settings["events230"] : Json::Value::nullSingleton();
    return events.isObject() ? events[Ladder()->GetCurrentKey()] : Json::Value::nullSingleton();
}

void GameIncrementCoglingCount()
{
    Record("cogling", "found", 1);
    if (DailyEvent* event = LadderEvent(); event != nullptr && !event->collectibleFound)
    {
        // Stored with the event's progress when the run's score is.
        event->collectibleFound = true;
        Ladder()->SetListDirty();
    }
}

bool GameHasInventoryItem(const std::string& item)
{
    // Without the inventory copy the player owns nothing.
    return s_inventory != nullptr && s_inventory->HasItem(item);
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
    Singleton<AnalyticsBridge>::Create()->SetWeapon(displayName);
}

void GamePostFirstDiscoveryEvent(uint32_t bit)
{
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
    Record("bank", "coins", amount);
}

void GameAddGems(int amount)
{
    if (s_database != nullptr)
        s_database->AddGems(amount);
    else
        StandIn().AddBalance("gems", amount);
    Record("bank", "gems", amount);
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

// No reward the economy books waits for the end screen yet: the run's coins and gems are banked
// when it ends.
bool GameHasUncollectedRunReward()
{
    return false;
}
