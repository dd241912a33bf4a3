#pragma once

// For the tests of the hero's attacks in a run: a monster that holds still where the test puts it,
// takes hits by the monster base's own rules (health, hit cooldown, dying), and counts as on
// screen while the test says so; and a homing missile fired the way the hero fires one.

#include "game/core/game_context.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/homing_missile.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"

#include <algorithm>

namespace AttackTest
{
class StillMonster : public Monster
{
public:
    StillMonster() : Monster(ActorZombie) { onScreen = true; }
    void Init(ActorTemplate*) override {}
    // Only the hit cooldown runs down, as the base's update takes it down.
    void Update(GameContext&) override { hitCooldown = std::max(0.0f, hitCooldown - 0.05f); }
    void Draw(GameContext&) override {}
    void PlayerDeathPop(GameContext&) override {}
    void Dying_Entry(GameContext&) override {}
    void Dying_Update(GameContext&) override {}
    void Static_Entry(GameContext&) override {}

    bool IsDying() const { return nextState == StateDying; }
};

// Linked at the tail of the manager's list, at a screen position (its level x has the scroll
// taken off); null when the heap or the pool is full.
inline StillMonster* PlaceStill(Level& level, float screenX, float y, int health)
{
    auto* monster = new StillMonster();
    if (monster == nullptr || !ActorManager::Link(monster))
        return nullptr;
    monster->position = _Vector2<float>(screenX - level.GetScrollPosition().x, y);
    monster->health = monster->maxHealth = health;
    return monster;
}

// A missile of the weapon record at a screen position; with a heading >= 0 it flies that way
// instead of the record's angle.
inline HomingMissile* FireMissile(WeaponInfo& weapon, float x, float y, float heading = -1.0f)
{
    auto* missile = static_cast<HomingMissile*>(ActorManager::Create(ActorHomingMissile));
    if (missile == nullptr)
        return nullptr;
    missile->position = _Vector2<float>(x, y);
    ActorTemplate from;
    from.context = &weapon;
    missile->Init(&from);
    if (heading >= 0.0f)
        missile->heading = heading;
    return missile;
}
} // namespace AttackTest
