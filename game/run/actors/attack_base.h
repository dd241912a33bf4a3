#pragma once

#include "game/run/actors/actor.h"

#include <cstdint>

class GameContext;
struct WeaponInfo;

// The base of the actors a weapon puts into the run (projectile 26, beam 27, lightning 29, homing
// missile 30): what a monster reads when a shot touches it, copied when the shot is fired so a
// later change of the hero's weapon or modifiers leaves shots in flight as they were.
class AttackBase : public Actor
{
public:
    explicit AttackBase(int32_t type) : Actor(type) {}

    // The template's context is the firing weapon's record. Copies the hero's current damage and
    // flinch and its shot speed factor, and the record's type. Subclasses call it from their own
    // Init.
    void Init(ActorTemplate* actorTemplate) override;

    // Whether the shot is still in its firing phase, so the hero keeps its firing pose.
    virtual bool IsShotShowing() = 0;
    // Asked by a monster that a hit of this shot took to zero health: true lets it die.
    virtual bool CanKill() = 0;
    // This step's damage by collision through the actor manager.
    virtual void UpdateWeaponDamage(GameContext& game) = 0;

    float speedFactor = 1.0f;
    int32_t damage = 0;
    float flinch = 0.0f;
    int32_t weaponType = -1;
};
