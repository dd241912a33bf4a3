#pragma once

#include "engine/core/colour.h"

// What the level and the play state ask of the run's hero and tell it, by the facts they steer by.
// Each answers for the current hero (the one made last) and, while there is none, as a run without
// a hero: no weapon, no hearts, nothing recorded, and a request does nothing.
namespace Hero
{
// Weapons by number: 3 jetpack, 5 bike.
int GetWeapon();
int GetHearts();
void SetHearts(int hearts, int maximum);
// The rounds left of the weapon, which the jetpack spends as fuel.
float GetFuel();
bool HasNeverFired();
bool HasNeverBeenHurt();
bool HasIncredibubble();
// The silhouette the level's flash and transitions draw the hero as, on top of the level.
bool GetDrawOnTop();
void SetDrawOnTop(bool on);
void SetTint(Colour tint);
void StartSteam();
void SetTransitioning();
void ReInit();
void ShowTeleport();
void Draw();
// The bike's round time, and its frames per round, which also pace its speed swell (at least 1).
int GetBikeRoundTime();
int GetBikeSwellPeriod();

// The run's start, end and revive.
// The weapon type the menus chose for runs.
int GetDefaultWeapon();
// The hero has died and asks for the death dialog; a revive withdraws the request.
bool IsDeathDialogRequested();
// The cause recorded at the hero's death (0 fall or wall, 1 monster, 2 contact), -1 before.
int GetDeathCause();
// Whether the hero has fallen into a gap during the run (a crash into a wall is not a fall).
bool HasFallen();
// The hero's state (4 dead), the time it counts in its dying states, and the run's distance when it
// mounted the hog.
int GetState();
float GetStateCounter();
int GetMountDistance();
// The distance of the hero's first shot in the run, -1 before it.
int GetFirstShotDistance();
void Revive();
// A weapon modifier of the hero's weapon, with a value or without one.
void AddWeaponModifier(int modifier, float value, bool withValue);
void GiveWeaponInitial(int weaponType);
} // namespace Hero
