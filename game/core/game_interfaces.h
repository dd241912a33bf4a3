#pragma once

#include "engine/core/colour.h"
#include "engine/core/smart_ptr.h"

#include <json/value.h>

#include <cstdint>
#include <string>

class Actor;
namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

// The game's foundations sit below the run, the screens and the economy, yet a few of their
// operations need an answer from those libraries, and the run asks the screens and the economy.
// The screens answer through the GameScreens class below; the economy hands its answers over
// through a table here, filled by the game's registration at start-up (RegisterGameInterfaces).
// An entry left null is answered as the game answers when that part of it is not there.

// The game screens, the HUD and the tutorial sit above the foundations and the run, yet the touch
// input, the game's sound and the actors need answers from them while they run. The screens hand
// their object over in the game's registration at start-up; until then, and in a game without
// screens, this class's own answers hold: nothing is pressed, played or bound, no component exists
// and the effects are ready. Main thread.
class GameScreens
{
public:
    virtual ~GameScreens() = default;

    // The back action (the device's back button or the pad's), which the touch slots see: only the
    // main menu answers it.
    virtual void BackButtonPressed() {}
    // The main menu's effects-ready flag, which the game's sound reads: no game effect plays while
    // it is false.
    virtual bool AreEffectsReady() { return true; }

    // The hero's and the power-ups' calls into the in-game screen, whose components they follow:
    // an animation of the component at a path (".InGame", ".InGame@invincibility" ...) started,
    // stopped or asked after; whether the component exists, is enabled, or is enabled now; the
    // magnet icon's arrival (the component takes the anchor component's position, is updated once
    // with a zero time step and turns white); the named trigger of the component fired (the
    // Cogling's "CollectCogling"). Paths, names and triggers are never null.
    virtual void PlayComponentAnimation(const char* /*path*/, const char* /*animation*/, bool /*loop*/) {}
    virtual void StopComponentAnimation(const char* /*path*/, const char* /*animation*/) {}
    virtual bool IsComponentAnimationPlaying(const char* /*path*/, const char* /*animation*/) { return false; }
    virtual bool HasComponent(const char* /*path*/) { return false; }
    virtual bool IsComponentEnabled(const char* /*path*/) { return false; }
    virtual void EnableComponent(const char* /*path*/) {}
    virtual void MoveComponentToAnchor(const char* /*path*/, const char* /*anchorPath*/) {}
    virtual void FireComponentTrigger(const char* /*path*/, const char* /*trigger*/) {}

    // The main menu's lab scene, whose actors the menu places: the actor bound to the actor
    // component at the anchor path within the main menu ("@PortalPos" ...), which places it from
    // then on. False when there is no such component.
    virtual bool BindMenuActor(const char* /*anchorPath*/, Actor* /*actor*/) { return false; }
    // The combo blades shown in the in-game screen: the component at a path (".InGame@Combo1" to
    // ".InGame@Combo4") shows the actor, or shows none for a null actor, and its child "Trail" is
    // enabled for trail 1, disabled for 0 and left as it is for -1.
    virtual void ShowActorInComponent(const char* /*path*/, Actor* /*actor*/, int /*trail*/) {}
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

    // Records the use of a power-up (0 magnet, 1 bubble) that a crate gave; false when it could
    // not be recorded. Null: recorded.
    bool (*UsePowerUp)(int powerUp) = nullptr;
    // Counts one collected Cogling for the current daily event. Null: not counted.
    void (*IncrementCoglingCount)() = nullptr;

    // Whether the player owns the store item (a weapon's "aestoreitem"). Null: nothing is owned.
    bool (*HasInventoryItem)(const std::string& item) = nullptr;
    // The name of the current daily event's icon frame, empty outside an event run. Null: none.
    std::string (*GetEventIcon)() = nullptr;
    // The hero's looks: the characters' content (loaded with the hero's, released with it), the
    // current character's body sheet for a weapon type in the current costume (10 the bike mount),
    // a character's special-attack sheet, the selected character and the costume variation (1 the
    // crossover blade's costume, 0 the normal one). Null: no content, every sheet null, character 0.
    void (*LoadCosmetics)() = nullptr;
    void (*UnloadCosmetics)() = nullptr;
    Plinth::SmartPtr<Plinth::Texture2D> (*GetCurrentTextureForWeapon)(int weaponType) = nullptr;
    Plinth::SmartPtr<Plinth::Texture2D> (*GetCurrentBikeMountTexture)() = nullptr;
    Plinth::SmartPtr<Plinth::Texture2D> (*GetSpecialAttackTexture)(int characterIndex) = nullptr;
    int (*GetCharacterIndex)() = nullptr;
    void (*SetCharacterVariation)(int variation) = nullptr;

    // The analytics of the hero's weapons: the display name of each weapon given, and the
    // first-discovery bits of the combo (0x4000000 the meter full, 0x8000000 the special attack).
    // Null: not sent.
    void (*SetAnalyticsWeapon)(const char* displayName) = nullptr;
    void (*PostFirstDiscoveryEvent)(uint32_t bit) = nullptr;

    // The statistic the current daily event counts ("maxKillsOneShot", "tuteKills" ...), empty
    // outside an event run. Null: no event.
    std::string (*GetEventStatistic)() = nullptr;

    // The play state's and the level's requests: balances, the current daily event and the run's
    // books. Null entries answer as a player with no money and no event.
    // The balances (0 coins, 1 gems, 2 shards) and the changes banked into them.
    int (*GetBalance)(int kind) = nullptr;
    void (*AddCoins)(int amount) = nullptr;
    void (*AddGems)(int amount) = nullptr;
    // The current event's key ("maxDistRan", "FrGe" ...), its stored best (-1 without one) and
    // its medal targets (1 bronze, 2 silver, 3 gold). Null: no event, no best, targets 0.
    std::string (*GetEventKey)() = nullptr;
    int (*GetEventBest)() = nullptr;
    int (*GetEventTarget)(int medal) = nullptr;
    // The event's index on the ladder, for the tutorial analytics. Null: -1.
    int (*GetCurrentEventIndex)() = nullptr;
    // The event run's score handed to the daily events. Null: not handed over.
    void (*ProcessEventScore)(int score) = nullptr;
    // Whether the run has a reward the end screen still has to collect. Null: none.
    bool (*HasUncollectedRunReward)() = nullptr;
};

// The screens the game installed, or a game without screens; never null. Null puts the game
// without screens back; the object stays the caller's and must outlive its installation.
GameScreens& GetGameScreens();
void SetGameScreens(GameScreens* screens);
// Whether screens other than the game without screens are installed.
bool AreGameScreensInstalled();

// Main thread, at start-up or in tests; a default-constructed table empties the interface again.
void SetGameEconomyInterface(const GameEconomyInterface& economy);
const GameEconomyInterface& GetGameEconomyInterface();

// The calls the foundations make through the table, each with the answer for an empty entry.
int GameHighestUnlockedLevel();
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
bool GameHasInventoryItem(const std::string& item);
std::string GameEventIcon();
bool GameUsePowerUp(int powerUp);
void GameIncrementCoglingCount();
void GameLoadCosmetics();
void GameUnloadCosmetics();
Plinth::SmartPtr<Plinth::Texture2D> GameCurrentTextureForWeapon(int weaponType);
Plinth::SmartPtr<Plinth::Texture2D> GameCurrentBikeMountTexture();
Plinth::SmartPtr<Plinth::Texture2D> GameSpecialAttackTexture(int characterIndex);
int GameCharacterIndex();
void GameSetCharacterVariation(int variation);
void GameSetAnalyticsWeapon(const char* displayName);
void GamePostFirstDiscoveryEvent(uint32_t bit);
std::string GameEventStatistic();
// Adds the amount to the attribute only in an event run whose statistic is that name (in any
// letter case).
void GameIncrementCurrentAttr(const char* name, int amount);

// The play state's and the level's requests, each with its empty answer.
int GameGetBalance(int kind);
void GameAddCoins(int amount);
void GameAddGems(int amount);
std::string GameEventKey();
int GameEventBest();
int GameEventTarget(int medal);
int GameCurrentEventIndex();
void GameProcessEventScore(int score);
bool GameHasUncollectedRunReward();

// The hero statistics' values where a character has none, by statistic number.
inline constexpr int c_heroStatDefaults[5] = {3, 4, 70, 120, 40};
