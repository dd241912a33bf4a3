#pragma once
// Test support: a shot fired the way the hero fires one, from a weapon record the test owns.

#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/projectile.h"
#include "game/run/actors/weapon.h"

namespace ProjectileTest
{
inline Projectile* Fire(WeaponInfo& weapon, float x, float y)
{
    auto* shot = static_cast<Projectile*>(ActorManager::Create(ActorProjectile));
    if (shot == nullptr)
        return nullptr;
    shot->position = _Vector2<float>(x, y);
    ActorTemplate actorTemplate;
    actorTemplate.context = &weapon;
    shot->Init(&actorTemplate);
    return shot;
}
} // namespace ProjectileTest
