#pragma once

#include "engine/core/colour.h"
#include "engine/core/smart_ptr.h"

#include <json/value.h>

#include <cstdint>
#include <string>

class Actor;
class LevelChunk;
namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

// What the level hands to a monster, a poison cloud or a creature it places: the environment, a
// spare 0, the chunk the actor stands on, a sound handle or null, and two flags, the last set for
// a monster that drops in when its chunk scrolls into view.
struct LevelActorTemplate
{
    int32_t environment = 0;
    int32_t spare = 0;
    LevelChunk* chunk = nullptr;
    void* sound = nullptr;
    uint8_t flag = 0;
    uint8_t dropsIn = 0;
    // A marker's kind: set for the best-distance sign, clear for the high-score sign.
    uint8_t thirdFlag = 0;
};

// The game's foundations sit below the run, the screens and the economy, yet a few of their
// operations need an answer from those libraries, and the run asks the screens and the economy.
// The screens answer through the GameScreens class below; the actors and the economy hand their
// answers over through a table here each, filled by the game's registration at start-up
// (RegisterGameInterfaces). An entry left null is answered as the game answers when that part of
// it is not there.

// The actors: weapons, the hero and the monsters. The level and the play state share the run
// library with the actors, yet still reach them through this table: the level's tests check its
// requests against a recording stand-in of it. It goes once those tests run on real actors.
struct GameActorsInterface
{
    // The level's requests. Actors are opaque to the level: it creates them by type, initialises
    // and places them, and asks the few facts it steers by. Null entries answer as a level with
    // no actors at all: nothing is created, the hero stands still with no weapon and no hearts.
    // Actor types the level creates: 2 poison cloud, 3 to 8 monsters, 9 bomb, 11 bird,
    // 12 butterfly, 16 newspaper, 17 sand, 19 leaf, 21 bone, 22 marker, 23 bat, 24 heart pickup,
    // 28 crate, 32 climbing yeti, 33 coin.
    Actor* (*CreateActor)(int type) = nullptr;
    // The actor's Init with the template, or with none.
    void (*InitActor)(Actor* actor, const LevelActorTemplate* actorTemplate) = nullptr;
    // A crate's Init: false a weapon crate, true a power-up crate. False when no pickup could be
    // chosen; the crate then removes itself.
    bool (*InitPickup)(Actor* crate, bool powerUp) = nullptr;
    // Marks the crate as the run's start reward, before its Init.
    void (*MarkStartCrate)(Actor* crate) = nullptr;
    // The crate's pickup type (10 magnet, 11 bubble, others weapons).
    int (*GetPickupType)(const Actor* crate) = nullptr;
    // A run is loaded: the crates forget the last one taken or missed, and the run's pickup
    // facts start again.
    void (*ResetPickups)() = nullptr;
    void (*SetActorPosition)(Actor* actor, float x, float y) = nullptr;
    void (*GetActorPosition)(const Actor* actor, float* x, float* y) = nullptr;
    int (*GetActorType)(const Actor* actor) = nullptr;
    // The actor's two size queries (0 and 1) that the level places monsters and clouds by.
    float (*GetActorSize)(const Actor* actor, int query) = nullptr;
    // The actor's current-chunk field.
    void (*SetActorChunk)(Actor* actor, LevelChunk* chunk) = nullptr;
    void (*DestroyActor)(Actor* actor) = nullptr;
    // Whether the manager still holds the actor (it may have deleted itself).
    bool (*IsValidActor)(const Actor* actor) = nullptr;
    // The first live actor of the type, or null; the live actors of a type into out (up to
    // capacity), returning how many there are.
    Actor* (*GetFirstActor)(int type) = nullptr;
    int (*GetActorsOfType)(int type, Actor** out, int capacity) = nullptr;
    void (*ClearActorsExcludingPlayer)() = nullptr;
    // True once the hero's death sequence has settled.
    bool (*HasActionResolved)() = nullptr;
    void (*UpdateActors)() = nullptr;
    void (*DrawActors)() = nullptr;

    // Monsters.
    int (*GetMonsterTypeToSpawn)(int environment) = nullptr;
    int (*GetMonsterType)(int environment) = nullptr;
    void (*SetBigHead)(Actor* monster, bool on) = nullptr;

    // Coins: made still, with their column value, time value and pattern name.
    void (*SetUpCoin)(Actor* coin, int column, float time, const char* name) = nullptr;
    void (*ResetCoinStats)() = nullptr;

    // A leaf of a group: its drawing offset from the group's place and whether it crunches.
    void (*SetUpLeaf)(Actor* leaf, float dx, float dy, bool playsSound) = nullptr;

    // The hero. Weapons by number: 3 jetpack, 5 bike.
    int (*GetHeroWeapon)() = nullptr;
    int (*GetHeroHearts)() = nullptr;
    void (*SetHeroHearts)(int hearts, int maximum) = nullptr;
    float (*GetHeroFuel)() = nullptr;
    bool (*HasHeroNeverFired)() = nullptr;
    bool (*HasHeroNeverBeenHurt)() = nullptr;
    bool (*HasIncredibubble)() = nullptr;
    bool (*GetHeroDrawOnTop)() = nullptr;
    void (*SetHeroDrawOnTop)(bool on) = nullptr;
    void (*SetHeroTint)(Colour tint) = nullptr;
    void (*HeroStartSteam)() = nullptr;
    void (*HeroSetTransitioning)() = nullptr;
    void (*HeroReInit)() = nullptr;
    void (*HeroShowTeleport)() = nullptr;
    void (*DrawHero)() = nullptr;
    // The bike's round time and the integer of the bike's weapon record that sets the period of
    // its speed swell.
    int (*GetBikeRoundTime)() = nullptr;
    int (*GetBikeSwellPeriod)() = nullptr;

    // The run's spikes and particles, and what draws with the chunks.
    void (*AddSpike)(float x, float y, int environment) = nullptr;
    void (*UpdateSpikes)() = nullptr;
    void (*DrawSpikes)() = nullptr;
    void (*ClearSpikes)() = nullptr;
    void (*LoadSpikeContent)() = nullptr;
    void (*UnloadSpikeContent)() = nullptr;
    // The spikes' records of the saved run state; null writes none and succeeds.
    bool (*SaveSpikes)(Plinth::File* file) = nullptr;
    void (*UpdateParticles)() = nullptr;
    void (*DrawParticles)() = nullptr;
    void (*ClearParticles)() = nullptr;
    // The named particle effects of a layer (the level draws layer 12).
    void (*DrawMagicParticles)(int layer) = nullptr;
    // The record sign's caption and number, printed over the sign once the level's back layer is
    // drawn. Null: no texts.
    void (*DrawMarkerText)(Actor* marker) = nullptr;
    // Projectiles, homing missiles, beams, ghost trails and the hero's shells.
    void (*DrawShotsAndTrails)() = nullptr;
    // The floating monsters' slime trails, drawn after the sprite particles.
    void (*DrawMonsterTrails)() = nullptr;

    // The actor's current-chunk field as the actor last set it. Null: no chunk.
    LevelChunk* (*GetActorChunk)(const Actor* actor) = nullptr;

    // The play state's requests: the run's start, its end and the revive. Null entries answer as a
    // run without a hero: nothing is cleared or given, no death is pending and the run holds no
    // money.
    // Every actor, the hero with them.
    void (*ClearActors)() = nullptr;
    // The weapon type the menus chose for runs. Null: 0.
    int (*GetDefaultWeapon)() = nullptr;
    // The hero has died and asks for the death dialog; a revive withdraws the request.
    bool (*IsDeathDialogRequested)() = nullptr;
    // The cause the hero recorded at its death (0 fall or wall, 1 monster, 2 contact), -1 before.
    int (*GetHeroDeathCause)() = nullptr;
    // Whether the hero has fallen into a gap during the run.
    bool (*HasHeroFallen)() = nullptr;
    // The hero's state (4 dead), the time it counts in its dying states, and the run's distance
    // when it mounted the hog.
    int (*GetHeroState)() = nullptr;
    float (*GetHeroStateCounter)() = nullptr;
    int (*GetHeroMountDistance)() = nullptr;
    // The distance of the hero's first shot in the run, -1 before it.
    int (*GetHeroFirstShotDistance)() = nullptr;
    void (*HeroRevive)() = nullptr;
    // A weapon modifier of the hero's weapon, with a value or without one.
    void (*AddHeroWeaponModifier)(int modifier, float value, bool withValue) = nullptr;
    void (*GiveHeroWeaponInitial)(int weaponType) = nullptr;
    // What the run's collected coins, gems and shards (kinds 0, 1, 2) have added so far, and
    // starting them at zero.
    int (*GetRunCurrency)(int kind) = nullptr;
    void (*ClearRunCurrency)() = nullptr;
    // The monsters' part of a run's start: no big-head chance carried over.
    void (*StartMonsterRun)() = nullptr;
};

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
void SetGameActorsInterface(const GameActorsInterface& actors);
const GameActorsInterface& GetGameActorsInterface();
void SetGameEconomyInterface(const GameEconomyInterface& economy);
const GameEconomyInterface& GetGameEconomyInterface();

// The calls the foundations make through the tables, each with the answer for an empty entry.
// The level's actor requests: GameActorsInterface's entries, each with its empty answer.
Actor* GameCreateActor(int type);
void GameInitActor(Actor* actor, const LevelActorTemplate* actorTemplate);
bool GameInitPickup(Actor* crate, bool powerUp);
void GameMarkStartCrate(Actor* crate);
void GameResetPickups();
int GameGetPickupType(const Actor* crate);
void GameSetActorPosition(Actor* actor, float x, float y);
// (0, 0) without an answer.
void GameGetActorPosition(const Actor* actor, float& x, float& y);
int GameGetActorType(const Actor* actor);
float GameGetActorSize(const Actor* actor, int query);
void GameSetActorChunk(Actor* actor, LevelChunk* chunk);
LevelChunk* GameGetActorChunk(const Actor* actor);
void GameDestroyActor(Actor* actor);
bool GameIsValidActor(const Actor* actor);
Actor* GameGetFirstActor(int type);
int GameGetActorsOfType(int type, Actor** out, int capacity);
void GameClearActorsExcludingPlayer();
bool GameHasActionResolved();
void GameUpdateActors();
void GameDrawActors();
// 3, a zombie, without an answer.
int GameGetMonsterTypeToSpawn(int environment);
int GameGetMonsterType(int environment);
void GameSetBigHead(Actor* monster, bool on);
void GameSetUpCoin(Actor* coin, int column, float time, const char* name);
void GameResetCoinStats();
void GameSetUpLeaf(Actor* leaf, float dx, float dy, bool playsSound);
int GameGetHeroWeapon();
int GameGetHeroHearts();
void GameSetHeroHearts(int hearts, int maximum);
float GameGetHeroFuel();
bool GameHasHeroNeverFired();
bool GameHasHeroNeverBeenHurt();
bool GameHasIncredibubble();
bool GameGetHeroDrawOnTop();
void GameSetHeroDrawOnTop(bool on);
void GameSetHeroTint(Colour tint);
void GameHeroStartSteam();
void GameHeroSetTransitioning();
void GameHeroReInit();
void GameHeroShowTeleport();
void GameDrawHero();
int GameGetBikeRoundTime();
// 1 without an answer, so the swell's period is never 0.
int GameGetBikeSwellPeriod();
void GameAddSpike(float x, float y, int environment);
void GameUpdateSpikes();
void GameDrawSpikes();
void GameClearSpikes();
void GameLoadSpikeContent();
void GameUnloadSpikeContent();
bool GameSaveSpikes(Plinth::File* file);
void GameUpdateParticles();
void GameDrawParticles();
void GameClearParticles();
void GameDrawMagicParticles(int layer);
void GameDrawMarkerText(Actor* marker);
void GameDrawShotsAndTrails();
void GameDrawMonsterTrails();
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
void GameClearActors();
int GameGetDefaultWeapon();
bool GameIsDeathDialogRequested();
int GameGetHeroDeathCause();
bool GameHasHeroFallen();
int GameGetHeroState();
float GameGetHeroStateCounter();
int GameGetHeroMountDistance();
int GameGetHeroFirstShotDistance();
void GameHeroRevive();
void GameAddHeroWeaponModifier(int modifier, float value, bool withValue);
void GameGiveHeroWeaponInitial(int weaponType);
int GameGetRunCurrency(int kind);
void GameClearRunCurrency();
void GameStartMonsterRun();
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
