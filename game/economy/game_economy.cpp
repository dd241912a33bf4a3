/*
 * Answers what the run, the hero and the game object ask about the player's progress by forwarding
 * plain functions to the objects that know. Three borrowed pointers, set together by
 * EconomyInstall, lead to the database, the online settings and the inventory; the ladder, boards,
 * power-ups, friends and analytics are reached through singletons. Questions about the current
 * event pass through LadderEvent, so they share one test of whether an event is running. Where a
 * source is absent the answer is neutral, such as 0, -1 or an empty text. Bookings such as saves
 * and banked coins also go through Record to the run trace.
 */
#include "game/economy/game_economy.h"
#include "game/economy/achievement_manager.h"

#include "engine/render/texture.h"
#include "game/core/game_interfaces.h"
#include "game/core/run_trace.h"
#include "game/core/singleton.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/friend_data_manager.h"
#include "game/economy/game_services.h"
#include "game/economy/internal_database.h"
#include "game/economy/inventory_items_manager.h"
#include "game/economy/leaderboard_manager.h"
#include "game/economy/player_cosmetics.h"
#include "game/economy/power_up_manager.h"

#include "game/core/run_trace.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace
{
// Borrowed from the caller of SetEconomyRecorder, who must pass null before the vector goes away,
// since Record writes through it on each booking.
std::vector<std::string>* s_recorder = nullptr;

// One line "kind name value" to the run trace (and a test's recorder), built in place: a kill or a
// power-up books one as the run goes on, and a frame of the run makes nothing it keeps.
void Record(const char* kind, const char* name, long long value)
{
    // snprintf cuts a line longer than 191 characters and still ends it with a zero, so a long
    // name shortens the record instead of overrunning the buffer.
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
// some there is no event, no level is unlocked past the first and no armour is given.
DailyEventManager* Ladder()
{
    // Reads the instance without Create, so asking a question does not make a ladder as a side
    // effect.
    DailyEventManager* ladder = Singleton<DailyEventManager>::instance;
    return ladder != nullptr && !ladder->GetEvents().empty() ? ladder : nullptr;
}

// The ladder's current event, null outside an event.
DailyEvent* LadderEvent()
{
    // A non-null result means Ladder() is non-null too, which is why the entries below use
    // Ladder() unchecked straight after testing LadderEvent().
    DailyEventManager* ladder = Ladder();
    return ladder != nullptr ? ladder->GetCurrentEvent() : nullptr;
}

// Not owned: the caller of EconomyInstall keeps all three alive while they are installed. Each can
// be null on its own, so an entry tests the ones it uses.
InternalDatabase* s_database = nullptr;
AerieSettingsManager* s_settings = nullptr;
InventoryItemsManager* s_inventory = nullptr;
} // namespace

void GameUpdateFriendData()
{
    Singleton<FriendDataManager>::Create()->update();
}

void GameClearAndRefreshFriendsList()
{
    Singleton<FriendDataManager>::Create()->clearAndRefreshFriendsList();
}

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

InternalDatabase* GameInstalledDatabase()
{
    return s_database;
}

InventoryItemsManager* GameInstalledInventory()
{
    return s_inventory;
}

void InstallGameEconomy()
{
    SetGameProgress(&s_progress);
}

int GameHighestUnlockedLevel()
{
    const DailyEventManager* ladder = Ladder();
    return ladder != nullptr ? ladder->GetHighestUnlockedLevel() : 0;
}

bool GameTranslate(const char* key, std::string& text)
{
    // The texts are reached through the database, so without one there is no translation. The
    // caller's string is written only once the key is known to have a text, so a fallback put
    // there beforehand survives a false answer.
    const GameServices* services = s_database != nullptr ? s_database->GetGameServices() : nullptr;
    if (services == nullptr || key == nullptr || !services->HasTranslation(key))
        return false;
    text = services->Translate(key);
    return true;
}

bool GameEconomyMigrated()
{
    return s_database != nullptr && s_database->IsEconomyBonusGiven();
}

int GameTutorialEndLevel()
{
    return DailyEventManager::TutorialEndLevel;
}

bool GameHasArmour()
{
    DailyEventManager* ladder = Ladder();
    return ladder != nullptr && ladder->HasArmour();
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
    // Without the player database the player is new: every attribute reads 0 and none is kept.
    return s_database != nullptr ? s_database->getAttr(name) : 0;
}

void GameSetAttr(const char* name, int value)
{
    if (name == nullptr)
        return;
    if (s_database != nullptr)
        s_database->setAttr(name, value);
}

std::string GameGetStringAttr(const char* name)
{
    if (name == nullptr || s_database == nullptr)
        return std::string();
    // Looked up with find on a const reference, so reading an absent name does not add an empty
    // entry to the player's attributes.
    const auto& texts = s_database->GetStringAttributes();
    const auto found = texts.find(name);
    return found != texts.end() ? found->second : std::string();
}

void GameSetStringAttr(const char* name, const std::string& value)
{
    if (name == nullptr)
        return;
    if (s_database != nullptr)
        s_database->setStringAttr(name, value);
}

void GameReserveRunAttributes()
{
    if (s_database == nullptr)
        return;
    static const char* const c_runAttributes[] = {"specialKills", "maxSpecialKills", "highFives", "maxHighFives",
                                                  "distOnHog",    "shardsCollected", "gemBagP",   "tuteCoins"};
    for (const char* name : c_runAttributes)
        s_database->ReserveAttr(name);
}

// Saving is the player database's; without one the request is only noted.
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
    if (LadderEvent() == nullptr)
        return;
    // With the statistic "maxKillsOneShot", the name "MAXKILLSONESHOT" matches as well; a
    // different name, or an event without a statistic, leaves the attributes alone.
    const std::string& statistic = Ladder()->GetCurrentAttr();
    if (statistic.empty() || strcasecmp(statistic.c_str(), name) != 0)
        return;
    GameSetAttr(name, GameGetAttr(name) + amount);
}

int GameEnergy()
{
    return s_database != nullptr ? s_database->GetEnergy() : 0;
}

void GameAddEnergy(int amount)
{
    // A withdrawal is limited to what is there: with 300 in store, -500 becomes -min(500, 300) =
    // -300 and leaves 0. Without a database the store reads 0 and nothing is changed.
    const int taken = amount < 0 ? -std::min(-amount, GameEnergy()) : amount;
    if (s_database != nullptr)
        s_database->AddEnergy(taken);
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
    // The use is counted first, so the UsesLeft recorded below is the number after this use. When
    // GetPowerUpByType returns null for the type, no line goes to the trace.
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
    // Looking up a member by name in jsoncpp needs an object, hence the isObject test before each
    // step; an absent member reads as the null singleton. The reference returned can point into
    // the settings tree, so it must not be kept across a change of the settings.
    const Json::Value& events = settings.isObject() ? settings["events230"] : Json::Value::nullSingleton();
    return events.isObject() ? events[Ladder()->GetCurrentKey()] : Json::Value::nullSingleton();
}

void GameIncrementCoglingCount()
{
    Record("cogling", "found", 1);
    // Stored with the event's progress when the run's score is.
    InternalDatabase::IncrementCoglingCount();
}

bool GameIsCoglingEnabled()
{
    return InternalDatabase::IsCoglingEnabled();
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
    // Kinds outside 0 to 2 read 0; after this test the last branch below can only be kind 2, the
    // shards.
    if (kind < 0 || kind >= 3 || s_database == nullptr)
        return 0;
    return kind == 0 ? s_database->GetCoins() : kind == 1 ? s_database->GetGems() : s_database->GetShards();
}

void GameRefreshCurrencyDataSource()
{
    if (s_database != nullptr)
        s_database->RefreshCurrencyDataSource();
}

void GameAddCoins(int amount)
{
    if (s_database != nullptr)
        s_database->AddCoins(amount);
    // Noted after the bank call and also without a database, so the trace shows what the run asked
    // to bank.
    Record("bank", "coins", amount);
}

void GameSpendCoins(int amount)
{
    if (s_database != nullptr)
        s_database->SpendCoins(amount);
    // Spending is recorded under the same name with the sign turned: 50 coins spent give "bank
    // coins -50".
    Record("bank", "coins", -amount);
}

void GameAddGems(int amount)
{
    if (s_database != nullptr)
        s_database->AddGems(amount);
    Record("bank", "gems", amount);
}

void GameSetShards(int shards)
{
    // Replaces the balance where the coin and gem entries change theirs by an amount, and leaves
    // no record line.
    if (s_database != nullptr)
        s_database->SetShards(shards);
}

int GameFreeAmmoCount(int weapon)
{
    return s_database != nullptr ? s_database->GetFreeAmmoCount(weapon) : 0;
}

void GameIncrementFreeAmmoCount(int weapon)
{
    if (s_database != nullptr)
        s_database->IncrementFreeAmmoCount(weapon);
}

std::string GameEventKey()
{
    return LadderEvent() != nullptr ? Ladder()->GetCurrentEventNameKey() : std::string();
}

std::string GameEventStatistic()
{
    return LadderEvent() != nullptr ? Ladder()->GetCurrentAttr() : std::string();
}

std::string GameEventIcon()
{
    return LadderEvent() != nullptr ? Ladder()->GetEventIcon() : std::string();
}

int GameEventBest()
{
    // Outside an event there is no stored best.
    const DailyEvent* event = LadderEvent();
    return event != nullptr ? event->bestScore : -1;
}

int GameEventTarget(int medal)
{
    // Medals count from 1 and the ladder's goals from 0, so gold, medal 3, reads GetGoal(2).
    if (medal < 1 || medal > 3 || LadderEvent() == nullptr)
        return 0;
    return Ladder()->GetGoal(medal - 1);
}

int GameCurrentEventIndex()
{
    return LadderEvent() != nullptr ? Ladder()->GetCurrentEventIndex() : -1;
}

int GameMedalForScore(long long score)
{
    // Outside an event the three targets read 0, and with a gold target of 0 the boards' rule
    // gives no medal, whatever the score.
    return LeaderboardManager::MedalForGoals(score, GameEventTarget(1), GameEventTarget(2),
                                             GameEventTarget(3));
}

const char* GameMedalSpriteForScore(long long score)
{
    // The sprite and the colour below both start from GameMedalForScore, so for one score and one
    // event they describe the same medal.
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
}

void GameUpdateEventRewards()
{
    // Asks for the ladder rather than the current event, so rewards are still updated when the
    // ladder holds events but none is running.
    if (DailyEventManager* ladder = Ladder())
        ladder->UpdateRewards();
}

void GameSubmitEventScore(int score)
{
    // Exists comes first because it guards the use of instance. A score given while the boards are
    // not connected is dropped here and not kept for later.
    if (Singleton<LeaderboardManager>::Exists() && Singleton<LeaderboardManager>::instance->IsConnected())
        Singleton<LeaderboardManager>::instance->SubmitEventScore(score);
}

void GameSubmitClassicScore(int score)
{
    // No connection test here, unlike the event score: the classic score is handed to the manager
    // offline too, as long as the manager exists.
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
