#include "game/core/game_interfaces.h"

#include "engine/render/texture.h"

#include <cctype>

namespace
{
GameActorsInterface s_actors;
GameScreens s_noScreens;
GameScreens* s_screens = &s_noScreens;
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

// The level's actor requests.

#define ACTOR_CALL(entry, empty, ...) return s_actors.entry != nullptr ? s_actors.entry(__VA_ARGS__) : empty
#define ACTOR_DO(entry, ...)         \
    if (s_actors.entry != nullptr)   \
    s_actors.entry(__VA_ARGS__)

Actor* GameCreateActor(int type) { ACTOR_CALL(CreateActor, nullptr, type); }
void GameInitActor(Actor* actor, const LevelActorTemplate* actorTemplate) { ACTOR_DO(InitActor, actor, actorTemplate); }
bool GameInitPickup(Actor* crate, bool powerUp) { ACTOR_CALL(InitPickup, false, crate, powerUp); }
void GameMarkStartCrate(Actor* crate) { ACTOR_DO(MarkStartCrate, crate); }
void GameResetPickups() { ACTOR_DO(ResetPickups); }
int GameGetPickupType(const Actor* crate) { ACTOR_CALL(GetPickupType, 0, crate); }
void GameSetActorPosition(Actor* actor, float x, float y) { ACTOR_DO(SetActorPosition, actor, x, y); }
void GameGetActorPosition(const Actor* actor, float& x, float& y)
{
    x = 0.0f;
    y = 0.0f;
    ACTOR_DO(GetActorPosition, actor, &x, &y);
}
int GameGetActorType(const Actor* actor) { ACTOR_CALL(GetActorType, 0, actor); }
float GameGetActorSize(const Actor* actor, int query) { ACTOR_CALL(GetActorSize, 0.0f, actor, query); }
void GameSetActorChunk(Actor* actor, LevelChunk* chunk) { ACTOR_DO(SetActorChunk, actor, chunk); }
LevelChunk* GameGetActorChunk(const Actor* actor) { ACTOR_CALL(GetActorChunk, nullptr, actor); }
void GameDestroyActor(Actor* actor) { ACTOR_DO(DestroyActor, actor); }
bool GameIsValidActor(const Actor* actor) { ACTOR_CALL(IsValidActor, false, actor); }
Actor* GameGetFirstActor(int type) { ACTOR_CALL(GetFirstActor, nullptr, type); }
int GameGetActorsOfType(int type, Actor** out, int capacity) { ACTOR_CALL(GetActorsOfType, 0, type, out, capacity); }
void GameClearActorsExcludingPlayer() { ACTOR_DO(ClearActorsExcludingPlayer); }
bool GameHasActionResolved() { ACTOR_CALL(HasActionResolved, true); }
void GameUpdateActors() { ACTOR_DO(UpdateActors); }
void GameDrawActors() { ACTOR_DO(DrawActors); }
int GameGetMonsterTypeToSpawn(int environment) { ACTOR_CALL(GetMonsterTypeToSpawn, 3, environment); }
int GameGetMonsterType(int environment) { ACTOR_CALL(GetMonsterType, 3, environment); }
void GameSetBigHead(Actor* monster, bool on) { ACTOR_DO(SetBigHead, monster, on); }
void GameSetUpCoin(Actor* coin, int column, float time, const char* name) { ACTOR_DO(SetUpCoin, coin, column, time, name); }
void GameResetCoinStats() { ACTOR_DO(ResetCoinStats); }
void GameSetUpLeaf(Actor* leaf, float dx, float dy, bool playsSound) { ACTOR_DO(SetUpLeaf, leaf, dx, dy, playsSound); }
int GameGetHeroWeapon() { ACTOR_CALL(GetHeroWeapon, 0); }
int GameGetHeroHearts() { ACTOR_CALL(GetHeroHearts, 0); }
void GameSetHeroHearts(int hearts, int maximum) { ACTOR_DO(SetHeroHearts, hearts, maximum); }
float GameGetHeroFuel() { ACTOR_CALL(GetHeroFuel, 0.0f); }
bool GameHasHeroNeverFired() { ACTOR_CALL(HasHeroNeverFired, false); }
bool GameHasHeroNeverBeenHurt() { ACTOR_CALL(HasHeroNeverBeenHurt, false); }
bool GameHasIncredibubble() { ACTOR_CALL(HasIncredibubble, false); }
bool GameGetHeroDrawOnTop() { ACTOR_CALL(GetHeroDrawOnTop, false); }
void GameSetHeroDrawOnTop(bool on) { ACTOR_DO(SetHeroDrawOnTop, on); }
void GameSetHeroTint(Colour tint) { ACTOR_DO(SetHeroTint, tint); }
void GameHeroStartSteam() { ACTOR_DO(HeroStartSteam); }
void GameHeroSetTransitioning() { ACTOR_DO(HeroSetTransitioning); }
void GameHeroReInit() { ACTOR_DO(HeroReInit); }
void GameHeroShowTeleport() { ACTOR_DO(HeroShowTeleport); }
void GameDrawHero() { ACTOR_DO(DrawHero); }
int GameGetBikeRoundTime() { ACTOR_CALL(GetBikeRoundTime, 0); }
int GameGetBikeSwellPeriod()
{
    const int period = s_actors.GetBikeSwellPeriod != nullptr ? s_actors.GetBikeSwellPeriod() : 1;
    return period != 0 ? period : 1;
}
void GameAddSpike(float x, float y, int environment) { ACTOR_DO(AddSpike, x, y, environment); }
void GameUpdateSpikes() { ACTOR_DO(UpdateSpikes); }
void GameDrawSpikes() { ACTOR_DO(DrawSpikes); }
void GameClearSpikes() { ACTOR_DO(ClearSpikes); }
void GameLoadSpikeContent() { ACTOR_DO(LoadSpikeContent); }
void GameUnloadSpikeContent() { ACTOR_DO(UnloadSpikeContent); }
bool GameSaveSpikes(Plinth::File* file) { ACTOR_CALL(SaveSpikes, true, file); }
void GameUpdateParticles() { ACTOR_DO(UpdateParticles); }
void GameDrawParticles() { ACTOR_DO(DrawParticles); }
void GameClearParticles() { ACTOR_DO(ClearParticles); }
void GameDrawMagicParticles(int layer) { ACTOR_DO(DrawMagicParticles, layer); }
void GameDrawMarkerText(Actor* marker) { ACTOR_DO(DrawMarkerText, marker); }
void GameDrawShotsAndTrails() { ACTOR_DO(DrawShotsAndTrails); }
void GameDrawMonsterTrails() { ACTOR_DO(DrawMonsterTrails); }

#undef ACTOR_CALL
#undef ACTOR_DO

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

// The play state's and the level's requests.

#define ACTOR_CALL(entry, empty, ...) return s_actors.entry != nullptr ? s_actors.entry(__VA_ARGS__) : empty
#define ACTOR_DO(entry, ...)         \
    if (s_actors.entry != nullptr)   \
    s_actors.entry(__VA_ARGS__)

void GameClearActors() { ACTOR_DO(ClearActors); }
int GameGetDefaultWeapon() { ACTOR_CALL(GetDefaultWeapon, 0); }
bool GameIsDeathDialogRequested() { ACTOR_CALL(IsDeathDialogRequested, false); }
int GameGetHeroDeathCause() { ACTOR_CALL(GetHeroDeathCause, -1); }
bool GameHasHeroFallen() { ACTOR_CALL(HasHeroFallen, false); }
int GameGetHeroState() { ACTOR_CALL(GetHeroState, 0); }
float GameGetHeroStateCounter() { ACTOR_CALL(GetHeroStateCounter, 0.0f); }
int GameGetHeroMountDistance() { ACTOR_CALL(GetHeroMountDistance, 0); }
int GameGetHeroFirstShotDistance() { ACTOR_CALL(GetHeroFirstShotDistance, -1); }
void GameHeroRevive() { ACTOR_DO(HeroRevive); }
void GameAddHeroWeaponModifier(int modifier, float value, bool withValue)
{
    ACTOR_DO(AddHeroWeaponModifier, modifier, value, withValue);
}
void GameGiveHeroWeaponInitial(int weaponType) { ACTOR_DO(GiveHeroWeaponInitial, weaponType); }
int GameGetRunCurrency(int kind) { ACTOR_CALL(GetRunCurrency, 0, kind); }
void GameClearRunCurrency() { ACTOR_DO(ClearRunCurrency); }
void GameStartMonsterRun() { ACTOR_DO(StartMonsterRun); }

#undef ACTOR_CALL
#undef ACTOR_DO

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
