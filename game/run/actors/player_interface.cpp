/*
 * Binds the hero's entries of the actor interface to lambdas that capture nothing and look the
 * current player up at the time of the call, so the table can be filled before a hero exists and
 * keeps working when he is replaced. Entries that read the instance answer 0 or false without one,
 * and setters do nothing. Facts kept in the static run record need no instance, though some
 * entries ask for a hero as well. Calls that need a game take it from the hero's last run or the
 * game object and are dropped when both are null.
 */
#include "game/run/actors/player_interface.h"

#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/run/actors/player.h"
#include "game/run/actors/weapon.h"

#include <algorithm>

namespace
{
Player* Hero()
{
    return Player::GetCurrent();
}

// The game the hero last ran in, else the game object.
GameContext* HeroGame(Player* hero)
{
    // The hero is dereferenced unchecked, so callers test him for null first and rely on the order
    // of their && for it. The result can itself be null, which they test next.
    return hero->lastGame != nullptr ? hero->lastGame : GameContext::GetInstance();
}
} // namespace

void PlayerInstall(GameActorsInterface& t)
{
    t.GetHeroWeapon = []
    {
        Player* hero = Hero();
        return hero != nullptr ? static_cast<int>(hero->weapon.type) : 0;
    };
    t.GetHeroHearts = []
    {
        Player* hero = Hero();
        return hero != nullptr ? static_cast<int>(hero->lives) : 0;
    };
    t.SetHeroHearts = [](int hearts, int maximum)
    {
        if (Player* hero = Hero())
        {
            // Both numbers are stored as given; neither is clamped to the other here.
            hero->lives = hearts;
            hero->livesCap = maximum;
        }
    };
    t.GetHeroFuel = []
    {
        Player* hero = Hero();
        // Fuel is the round count of whatever weapon he holds, not a separate store.
        return hero != nullptr ? static_cast<float>(hero->weapon.roundCount) : 0.0f;
    };
    t.HasHeroNeverFired = []
    {
        // A negative distance marks a run without a shot. Without a hero the answer is false, even
        // if the record still holds a negative value.
        return Hero() != nullptr && Player::runRecord.firstShotDistance < 0;
    };
    t.HasHeroNeverBeenHurt = []
    {
        return Hero() != nullptr && Player::runRecord.neverHurt;
    };
    t.HasIncredibubble = []
    {
        Player* hero = Hero();
        return hero != nullptr && hero->HasIncredibubble();
    };
    t.GetHeroDrawOnTop = []
    {
        Player* hero = Hero();
        return hero != nullptr && hero->silhouette;
    };
    t.SetHeroDrawOnTop = [](bool on)
    {
        if (Player* hero = Hero())
            hero->silhouette = on;
    };
    t.SetHeroTint = [](Colour tint)
    {
        if (Player* hero = Hero())
            hero->silhouetteColour = tint;
    };
    t.HeroStartSteam = []
    {
        if (Player* hero = Hero())
            hero->StartSteam();
    };
    t.HeroSetTransitioning = []
    {
        if (Player* hero = Hero())
            hero->SetTransitioning();
    };
    t.HeroReInit = []
    {
        if (Player* hero = Hero())
            hero->ReInit();
    };
    t.HeroShowTeleport = []
    {
        Player* hero = Hero();
        // ShowTeleport takes the game by reference, so a null game has to be ruled out before the
        // dereference.
        if (hero != nullptr && HeroGame(hero) != nullptr)
            hero->ShowTeleport(*HeroGame(hero));
    };
    t.DrawHero = []
    {
        Player* hero = Hero();
        if (hero != nullptr && HeroGame(hero) != nullptr)
            hero->Draw(*HeroGame(hero));
    };
    t.GetBikeRoundTime = []
    {
        Player* hero = Hero();
        return hero != nullptr ? static_cast<int>(hero->GetBikeRoundTime()) : 0;
    };
    // The play state's and the level's requests.
    t.GetDefaultWeapon = [] { return static_cast<int>(Player::defaultWeapon); };
    t.IsDeathDialogRequested = [] { return Hero() != nullptr && Player::runRecord.deathDialogRequested; };
    t.GetHeroDeathCause = [] { return static_cast<int>(Player::runRecord.deathCause); };
    // A fall into a gap; a crash into a wall is recorded with the same cause.
    t.HasHeroFallen = []
    { return Player::runRecord.deathCause == Player::DeathFall && !Player::runRecord.wallCrash; };
    t.GetHeroState = []
    {
        Player* hero = Hero();
        return hero != nullptr ? static_cast<int>(hero->currentState) : 0;
    };
    t.GetHeroStateCounter = []
    {
        Player* hero = Hero();
        // The dying timer is returned whatever state he is in, so the number has to be read
        // together with GetHeroState.
        return hero != nullptr ? hero->dyingTimer : 0.0f;
    };
    t.GetHeroMountDistance = [] { return static_cast<int>(Player::runRecord.bikeStartDistance); };
    t.GetHeroFirstShotDistance = [] { return static_cast<int>(Player::runRecord.firstShotDistance); };
    t.HeroRevive = []
    {
        Player* hero = Hero();
        if (hero != nullptr && HeroGame(hero) != nullptr)
            hero->Revive(*HeroGame(hero));
    };
    t.AddHeroWeaponModifier = [](int modifier, float value, bool withValue)
    {
        if (Player* hero = Hero())
        {
            // Without the flag, value is ignored and the modifier is passed alone, leaving its
            // strength to the player's own code.
            if (withValue)
                hero->AddWeaponModifier(modifier, value);
            else
                hero->AddWeaponModifier(modifier);
        }
    };
    t.GiveHeroWeaponInitial = [](int weaponType)
    {
        Player* hero = Hero();
        if (hero != nullptr && HeroGame(hero) != nullptr)
            hero->GiveWeaponInitial(*HeroGame(hero), weaponType);
    };
    // The bike's frames per round also pace its speed swell.
    t.GetBikeSwellPeriod = [] { return std::max(1, static_cast<int>(Weapon::GetWeaponInfo(5).eachRoundFrames)); };
}
