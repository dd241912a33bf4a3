/*
 * Gives the rest of the game plain functions for reading and steering the current hero without
 * holding a Player pointer. Most calls fetch the hero afresh and fall back to a neutral value, or
 * do nothing, when there is none. Calls that need a game to act in get it through HeroGame and are
 * dropped if that is null too. Facts about the run come from the static Player::runRecord, which
 * can be read without a hero.
 */
#include "game/run/actors/hero.h"

#include "game/core/game_context.h"
#include "game/run/actors/player.h"
#include "game/run/actors/weapon.h"

#include <algorithm>

namespace
{
Player* Current()
{
    return Player::GetCurrent();
}

// The game the hero last ran in, else the game object.
GameContext* HeroGame(Player* hero)
{
    return hero->lastGame != nullptr ? hero->lastGame : GameContext::GetInstance();
}
} // namespace

namespace Hero
{
int GetWeapon()
{
    Player* hero = Current();
    return hero != nullptr ? static_cast<int>(hero->weapon.type) : 0;
}

int GetHearts()
{
    Player* hero = Current();
    return hero != nullptr ? static_cast<int>(hero->lives) : 0;
}

void SetHearts(int hearts, int maximum)
{
    if (Player* hero = Current())
    {
        // Stores both values as given: hearts is not limited to maximum here, and runLives is left
        // alone.
        hero->lives = hearts;
        hero->livesCap = maximum;
    }
}

float GetFuel()
{
    Player* hero = Current();
    return hero != nullptr ? static_cast<float>(hero->weapon.roundCount) : 0.0f;
}

bool HasNeverFired()
{
    // A negative distance means no shot yet. The hero is tested as well because the record is
    // static and would answer without one.
    return Current() != nullptr && Player::runRecord.firstShotDistance < 0;
}

bool HasNeverBeenHurt()
{
    return Current() != nullptr && Player::runRecord.neverHurt;
}

bool HasIncredibubble()
{
    Player* hero = Current();
    return hero != nullptr && hero->HasIncredibubble();
}

bool GetDrawOnTop()
{
    Player* hero = Current();
    return hero != nullptr && hero->silhouette;
}

void SetDrawOnTop(bool on)
{
    if (Player* hero = Current())
        hero->silhouette = on;
}

void SetTint(Colour tint)
{
    if (Player* hero = Current())
        hero->silhouetteColour = tint;
}

void StartSteam()
{
    if (Player* hero = Current())
        hero->StartSteam();
}

void SetTransitioning()
{
    if (Player* hero = Current())
        hero->SetTransitioning();
}

void ReInit()
{
    if (Player* hero = Current())
        hero->ReInit();
}

void ShowTeleport()
{
    Player* hero = Current();
    if (hero != nullptr && HeroGame(hero) != nullptr)
        hero->ShowTeleport(*HeroGame(hero));
}

void Draw()
{
    Player* hero = Current();
    if (hero != nullptr && HeroGame(hero) != nullptr)
        hero->Draw(*HeroGame(hero));
}

int GetBikeRoundTime()
{
    Player* hero = Current();
    return hero != nullptr ? static_cast<int>(hero->GetBikeRoundTime()) : 0;
}

int GetBikeSwellPeriod()
{
    // The cast drops fractions, so the lower bound turns anything under 1 into 1.
    return std::max(1, static_cast<int>(Weapon::GetWeaponInfo(5).eachRoundFrames));
}

int GetDefaultWeapon()
{
    return static_cast<int>(Player::defaultWeapon);
}

bool IsDeathDialogRequested()
{
    return Current() != nullptr && Player::runRecord.deathDialogRequested;
}

int GetDeathCause()
{
    // Needs no hero, so the cause can still be asked for when there is no current one.
    return static_cast<int>(Player::runRecord.deathCause);
}

bool HasFallen()
{
    // A crash into a wall is recorded under the same cause as a fall, so wallCrash has to tell
    // them apart.
    return Player::runRecord.deathCause == Player::DeathFall && !Player::runRecord.wallCrash;
}

int GetState()
{
    Player* hero = Current();
    return hero != nullptr ? static_cast<int>(hero->currentState) : 0;
}

float GetStateCounter()
{
    Player* hero = Current();
    return hero != nullptr ? hero->dyingTimer : 0.0f;
}

int GetMountDistance()
{
    return static_cast<int>(Player::runRecord.bikeStartDistance);
}

int GetFirstShotDistance()
{
    return static_cast<int>(Player::runRecord.firstShotDistance);
}

void Revive()
{
    Player* hero = Current();
    if (hero != nullptr && HeroGame(hero) != nullptr)
        hero->Revive(*HeroGame(hero));
}

void AddWeaponModifier(int modifier, float value, bool withValue)
{
    Player* hero = Current();
    if (hero == nullptr)
        return;
    // The two overloads are kept apart so that a modifier without a value is not passed on as one
    // with whatever value holds.
    if (withValue)
        hero->AddWeaponModifier(modifier, value);
    else
        hero->AddWeaponModifier(modifier);
}

void GiveWeaponInitial(int weaponType)
{
    Player* hero = Current();
    if (hero != nullptr && HeroGame(hero) != nullptr)
        hero->GiveWeaponInitial(*HeroGame(hero), weaponType);
}
} // namespace Hero
