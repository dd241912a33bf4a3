#pragma once

#include <json/value.h>

#include <string>

// The game's foundations sit below the actors, the screens and the economy, yet a few of their
// operations need an answer from those libraries. Each of the three hands its answers over through
// one table here, filled by the game's registration at start-up (RegisterGameInterfaces). An entry
// left null is answered as the foundations answer when that part of the game is not there.

// The actors: weapons, the hero and the monsters.
struct GameActorsInterface
{
    // The rate-of-fire field of a weapon type's record in the weapons file, which the tuning entry
    // SHOTGUN_RATE_OF_FIRE drives. Null for no record: the entry is then not registered.
    float* (*GetWeaponRateOfFire)(int weaponType) = nullptr;
};

// The game screens, the HUD and the tutorial.
struct GameScreensInterface
{
    // The back action (the device's back button or the pad's): only the main menu answers it.
    // Null: the back action does nothing.
    void (*BackButtonPressed)() = nullptr;
    // The main menu's effects-ready flag: no game effect plays while it is false. Null: ready.
    bool (*AreEffectsReady)() = nullptr;
};

// The economy and the player's progress.
struct GameEconomyInterface
{
    // The highest daily-event level the player has unlocked. Null: nothing is unlocked (0).
    int (*GetHighestUnlockedLevel)() = nullptr;
    // The ladder index below which the player is in the tutorial. Null: 4.
    int (*GetTutorialEndLevel)() = nullptr;
    // Whether the daily events give the hero armour (30 extra lives). Null: no.
    bool (*HasArmour)() = nullptr;

    // The current character's value of a hero statistic (0 hearts, 1 bonus coins, 2 hog fuel,
    // 3 jetpack fuel, 4 quasar power) at a character level. Null: the statistics' defaults.
    int (*GetStatForLevel)(int stat, int level) = nullptr;
    // The first of the current character's two hurt effects. Null: 2 ("Player_hurt_1").
    int (*GetHurtSound)() = nullptr;

    // The player's attributes. Null: every integer reads 0, every text "", and writes are lost.
    int (*GetAttr)(const char* name) = nullptr;
    void (*SetAttr)(const char* name, int value) = nullptr;
    std::string (*GetStringAttr)(const char* name) = nullptr;
    void (*SetStringAttr)(const char* name, const std::string& value) = nullptr;
    void (*SaveAttribute)(const char* name) = nullptr;
    void (*SaveGame)(bool force) = nullptr;
    // Thousandths of an energy pip. Null: 0.
    int (*GetEnergy)() = nullptr;

    // The online settings tree. Null: an empty tree (every reader takes its default).
    const Json::Value& (*GetSettings)() = nullptr;

    // Achievements and analytics, each as a name and its value. Null: not sent.
    void (*UnlockAchievement)(const char* name, int value) = nullptr;
    void (*PostAnalyticsEvent)(const char* name, int value) = nullptr;
};

// Main thread, at start-up or in tests; a default-constructed table empties the interface again.
void SetGameActorsInterface(const GameActorsInterface& actors);
const GameActorsInterface& GetGameActorsInterface();
void SetGameScreensInterface(const GameScreensInterface& screens);
const GameScreensInterface& GetGameScreensInterface();
void SetGameEconomyInterface(const GameEconomyInterface& economy);
const GameEconomyInterface& GetGameEconomyInterface();

// The calls the foundations make through the tables, each with the answer for an empty entry.
float* GameWeaponRateOfFire(int weaponType);
void GameBackButtonPressed();
int GameHighestUnlockedLevel();
bool GameEffectsReady();
int GameTutorialEndLevel();
bool GameHasArmour();
int GameStatForLevel(int stat, int level);
int GameHurtSound();
int GameGetAttr(const char* name);
void GameSetAttr(const char* name, int value);
std::string GameGetStringAttr(const char* name);
void GameSetStringAttr(const char* name, const std::string& value);
void GameSaveAttribute(const char* name);
void GameSaveGame(bool force);
int GameEnergy();
const Json::Value& GameOnlineSettings();
void GameUnlockAchievement(const char* name, int value);
void GamePostAnalyticsEvent(const char* name, int value);

// The hero statistics' values where a character has none, by statistic number.
inline constexpr int c_heroStatDefaults[5] = {3, 4, 70, 120, 40};
