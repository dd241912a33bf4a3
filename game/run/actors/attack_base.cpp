#include "game/run/actors/attack_base.h"

#include "game/run/actors/player.h"
#include "game/run/actors/weapon.h"

void AttackBase::Init(ActorTemplate* actorTemplate)
{
    const WeaponInfo* weapon = actorTemplate != nullptr ? static_cast<const WeaponInfo*>(actorTemplate->context) : nullptr;
    weaponType = weapon != nullptr ? weapon->type : -1;
    // The hero's numbers are what it fires with now; a shot with no hero to ask (a rocket a
    // monster's death releases in a test scene, say) keeps the weapon's own.
    if (const Player* hero = Player::GetCurrent())
    {
        damage = hero->weapon.damage;
        flinch = hero->weapon.flinch;
        speedFactor = hero->shotSpeedFactor;
        return;
    }
    damage = weapon != nullptr ? weapon->damage : 0;
    flinch = weapon != nullptr ? weapon->flinch : 0.0f;
    speedFactor = 1.0f;
}
