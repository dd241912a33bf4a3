#pragma once

#include "engine/core/smart_ptr.h"

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
class Texture2D;
} // namespace Plinth

// The economy and the player's progress as the run, the hero and the game object ask them,
// answered by what EconomyInstall puts in (the player database, the online settings and the
// inventory copy), the daily-event ladder and the player cosmetics. Without one of them the answer
// is a new player's with no event running. Main thread.

// The highest daily-event level the player has unlocked.
int GameHighestUnlockedLevel();
// The ladder index below which the player is in the tutorial.
int GameTutorialEndLevel();
// Whether the daily events give the hero armour (30 extra lives).
bool GameHasArmour();

// The current character's value of a hero statistic (0 hearts, 1 bonus coins, 2 hog fuel,
// 3 jetpack fuel, 4 quasar power) at a character level; the statistics' defaults where the
// character has none.
int GameStatForLevel(int stat, int level);
// The first of the current character's two hurt effects.
int GameHurtSound();

// The player's attributes: an integer absent reads 0, a text "". A null name reads nothing and
// writes nothing.
int GameGetAttr(const char* name);
void GameSetAttr(const char* name, int value);
std::string GameGetStringAttr(const char* name);
void GameSetStringAttr(const char* name, const std::string& value);
// Makes, as a run loads, the player's attributes that its frames may set for the first time, so
// that setting them later makes nothing.
void GameReserveRunAttributes();
void GameSaveAttribute(const char* name);
void GameSaveGame(bool force);
// Adds the amount to the attribute only in an event run whose statistic is that name (in any
// letter case).
void GameIncrementCurrentAttr(const char* name, int amount);
// Thousandths of an energy pip.
int GameEnergy();
// Energy added (or, negative, taken), never below 0.
void GameAddEnergy(int amount);

// The online settings tree (an empty tree: every reader takes its default).
const Json::Value& GameOnlineSettings();

// Achievements and analytics, each as a name and its value.
void GameUnlockAchievement(const char* name, int value);
void GamePostAnalyticsEvent(const char* name, int value);

// The run's power-ups (0 magnet, 1 bubble): a crate's pick-up counts a use and answers whether
// free uses remain (false for any other number); whether the run being built offers one (a bought
// one's offer is counted); the recharge, every frame with the measured time; the recharge notices
// when the game goes to the background.
bool GameUsePowerUp(int powerUp);
bool GameIsPowerUpAvailable(int powerUp);
void GameUpdatePowerUps(float seconds);
void GameSchedulePowerUpNotifications();
// The current daily event's member of the online event settings; null outside an event.
const Json::Value& GameCurrentEventSettings();
// Counts one collected Cogling for the current daily event.
void GameIncrementCoglingCount();
// The database's switch of the collectible feature.
bool GameIsCoglingEnabled();

// The game's own text of a string-table key; false, and nothing written, while the game has no
// text for it (or no table).
bool GameTranslate(const char* key, std::string& text);

// Whether this launch's load moved an older save to the current economy (with its gem bonus).
bool GameEconomyMigrated();

// Whether the player owns the store item (a weapon's "aestoreitem").
bool GameHasInventoryItem(const std::string& item);

// The hero's looks: the characters' content (loaded with the hero's, released with it), the
// current character's body sheet for a weapon type in the current costume (10 the bike mount), a
// character's special-attack sheet, the selected character and the costume variation (1 the
// crossover blade's costume, 0 the normal one). Without content every sheet is null.
void GameLoadCosmetics();
void GameUnloadCosmetics();
Plinth::SmartPtr<Plinth::Texture2D> GameCurrentTextureForWeapon(int weaponType);
Plinth::SmartPtr<Plinth::Texture2D> GameCurrentBikeMountTexture();
Plinth::SmartPtr<Plinth::Texture2D> GameSpecialAttackTexture(int characterIndex);
int GameCharacterIndex();
void GameSetCharacterVariation(int variation);

// The analytics of the hero's weapons: the display name of each weapon given, and the
// first-discovery bits of the combo (0x4000000 the meter full, 0x8000000 the special attack).
void GameSetAnalyticsWeapon(const char* displayName);
void GamePostFirstDiscoveryEvent(uint32_t bit);

// The balances (0 coins, 1 gems, 2 shards) and the changes banked into them.
int GameGetBalance(int kind);
void GameAddCoins(int amount);
// Coins the store has already taken from the bank: the player's copy of the balance follows.
void GameSpendCoins(int amount);
void GameAddGems(int amount);
// The run's gem shards (the balance of kind 2) as the end screen turns them into gems.
void GameSetShards(int shards);
// Free special-ammunition uses left with a weapon, and one of them used; none without a database.
int GameFreeAmmoCount(int weapon);
void GameIncrementFreeAmmoCount(int weapon);
// The currency data source rewritten from the balances.
void GameRefreshCurrencyDataSource();

// The current daily event: its key ("maxDistRan", "FrGe" ...; empty outside an event run), the
// statistic it counts ("maxKillsOneShot", "tuteKills" ...) and its icon frame (both empty outside
// an event run), its stored best (-1 without one), its medal targets (1 bronze, 2 silver, 3 gold;
// 0 without an event) and its index on the ladder, for the tutorial analytics (-1 without one).
std::string GameEventKey();
std::string GameEventStatistic();
std::string GameEventIcon();
int GameEventBest();
int GameEventTarget(int medal);
int GameCurrentEventIndex();
// The medal a score earns against the current event's targets by the boards' rule (0 none, 1 bronze,
// 2 silver, 3 gold; none at all while the gold target is 0), and its sprite ("" for none) and
// colour ("R,G,B,A").
int GameMedalForScore(long long score);
const char* GameMedalSpriteForScore(long long score);
const char* GameMedalColourForScore(long long score);
// The event run's score handed to the daily events.
void GameProcessEventScore(int score);
// The current event's medal rewards booked after a run.
void GameUpdateEventRewards();
// A run's score to the boards: the event's only while the game is online, the classic one always
// (each board's providers decide what reaches them).
void GameSubmitEventScore(int score);
void GameSubmitClassicScore(int score);
// The character the current event plays with ("" for the player's own).
std::string GameEventForceCharacter();
// Whether the run has a reward the end screen still has to collect.
bool GameHasUncollectedRunReward();

// The friends' medal tables: a due refresh started, every frame after the energy's update, and the
// list emptied and asked for again when the player changes.
void GameUpdateFriendData();
void GameClearAndRefreshFriendsList();

// Saves, achievements, analytics, power-ups, Coglings and banked changes each go to the run trace
// as a record line "kind name value" where their entry is called; with a recorder each line is
// also kept there, for tests (null stops it).
void SetEconomyRecorder(std::vector<std::string>* recorder);

// Installs what the game's foundations ask of the economy (the progress that decides the tuning's
// defaults), once at start-up or in tests; null-safe to call again.
void InstallGameEconomy();

class AerieSettingsManager;
class InternalDatabase;
class InventoryItemsManager;
// The player's progress that answers the entries above for attributes, texts, saves, energy, the
// online settings, the balances, coins, gems and the inventory: the player database, the online
// settings and the inventory copy, owned by the caller and outliving their installation. Until the
// program installs them each entry answers as for a new player; nulls take them out again.
void EconomyInstall(InternalDatabase* database, AerieSettingsManager* settings, InventoryItemsManager* inventory);
bool IsPlayerProgressInstalled();
// What EconomyInstall put in (null without it), for the managers that change the player's goods
// themselves: the store's grants and its purchase-in-progress flag.
InternalDatabase* GameInstalledDatabase();
InventoryItemsManager* GameInstalledInventory();
