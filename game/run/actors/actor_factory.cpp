/*
 * Turns an actor type id into a new object of the matching class. The new expressions find Actor's
 * operator new, so the storage comes from the actor heap, which must exist by then. The object is
 * only constructed: the creator still has to call Init before the first Update. The same ids are
 * written before the actors' run-state records, so changing which class an id makes also changes
 * how saved records are read.
 */
#include "game/run/actors/actor_factory.h"

#include "game/run/actors/actor.h"
#include "game/run/actors/ambient_creatures.h"
#include "game/run/actors/beam.h"
#include "game/run/actors/bike_wreck.h"
#include "game/run/actors/cogling_pickup.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/combo_blade.h"
#include "game/run/actors/flying_debris.h"
#include "game/run/actors/ground_props.h"
#include "game/run/actors/heart_pickup.h"
#include "game/run/actors/homing_missile.h"
#include "game/run/actors/lightning_bolt.h"
#include "game/run/actors/marker.h"
#include "game/run/actors/monster_bomb.h"
#include "game/run/actors/monster_demon.h"
#include "game/run/actors/monster_gloopling.h"
#include "game/run/actors/monster_mummy.h"
#include "game/run/actors/monster_vampire.h"
#include "game/run/actors/monster_werewolf.h"
#include "game/run/actors/monster_yeti.h"
#include "game/run/actors/monster_zombie.h"
#include "game/run/actors/player.h"
#include "game/run/actors/poison_cloud.h"
#include "game/run/actors/portal.h"
#include "game/run/actors/projectile.h"
#include "game/run/actors/static_sprite.h"
#include "game/run/actors/weapon_pickup.h"

#include <cstdio>

// Null has two causes: an unknown id, which is printed, and a heap that is missing or full, which
// is silent here. The caller has to test the result before calling Init.
Actor* CreateActor(int type)
{
    // One case per class, in id order; an id whose class is not built answers as an unknown one.
    Actor* actor = nullptr;
    // The factory neither sets nor checks the new actor's type field. Each class's constructor
    // passes an id to Actor, and it has to agree with the case here, because other code tells
    // actors apart by that field.
    switch (type)
    {
    // operator new is noexcept, so when it answers null the constructor is skipped and actor stays
    // null; no case needs a test of its own.
    case ActorPlayer:
        actor = new Player();
        break;
    // A monster for IsMonsterType but not for IsTargetableMonsterType, which starts at 3.
    case ActorPoisonCloud:
        actor = new PoisonCloud();
        break;
    case ActorZombie:
        actor = new Zombie();
        break;
    case ActorDemon:
        actor = new Demon();
        break;
    case ActorVampire:
        actor = new Vampire();
        break;
    case ActorMummy:
        actor = new Mummy();
        break;
    case ActorYeti:
        actor = new Yeti();
        break;
    case ActorGloopling:
        actor = new Gloopling();
        break;
    case ActorBomb:
        actor = new Bomb();
        break;
    case ActorWerewolf:
        actor = new Werewolf();
        break;
    case ActorBird:
        actor = new Bird();
        break;
    case ActorButterfly:
        actor = new Butterfly();
        break;
    case ActorHead:
        actor = new Head();
        break;
    case ActorBricks:
        actor = new Bricks();
        break;
    case ActorNewspaper:
        actor = new Newspaper();
        break;
    case ActorSand:
        actor = new Sand();
        break;
    case ActorLeaf:
        actor = new Leaf();
        break;
    case ActorPuddle:
        actor = new Puddle();
        break;
    case ActorBone:
        actor = new Bone();
        break;
    case ActorMarker:
        actor = new Marker();
        break;
    case ActorBat:
        actor = new Bat();
        break;
    // The run's pickups.
    case ActorHeartPickup:
        actor = new HeartPickup();
        break;
    case ActorCoglingPickup:
        actor = new CoglingPickup();
        break;
    case ActorProjectile:
        actor = new Projectile();
        break;
    case ActorBeam:
        actor = new Beam();
        break;
    case ActorWeaponPickup:
        actor = new WeaponPickup();
        break;
    case ActorLightning:
        actor = new Lightning();
        break;
    case ActorHomingMissile:
        actor = new HomingMissile();
        break;
    case ActorBikeFrags:
        actor = new BikeFrags();
        break;
    // Its id, 32, lies outside the range 2 to 10, so neither monster test accepts it, unlike the
    // Yeti with id 7.
    case ActorClimbingYeti:
        actor = new ClimbingYeti();
        break;
    case ActorCoin:
        actor = new Coin();
        break;
    case ActorMoon:
        actor = new Moon();
        break;
    case ActorStaticSprite:
        actor = new StaticSprite();
        break;
    case ActorPortal:
        actor = new Portal();
        break;
    case ActorComboBlade:
        actor = new ComboBlade();
        break;
    // Reached by the unassigned 15 and 18 and by numbers outside the enumeration, such as 0 or 38.
    default:
        std::printf("Attempted to create an unknown actor type: %i\n", type);
        // Pushes the line out at once, so it is not left in the buffer if the program ends
        // abnormally soon after.
        std::fflush(stdout);
        return nullptr;
    }
    // Null when the heap could not hold it.
    return actor;
}
