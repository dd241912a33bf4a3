#include "game/run/actors/actors.h"

#include "game/core/game_context.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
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
#include "game/run/actors/magic_particle_manager.h"
#include "game/run/actors/marker.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/monster_bomb.h"
#include "game/run/actors/monster_demon.h"
#include "game/run/actors/monster_gloopling.h"
#include "game/run/actors/monster_mummy.h"
#include "game/run/actors/monster_vampire.h"
#include "game/run/actors/monster_werewolf.h"
#include "game/run/actors/monster_yeti.h"
#include "game/run/actors/monster_zombie.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/actors/player.h"
#include "game/run/actors/poison_cloud.h"
#include "game/run/actors/projectile.h"
#include "game/run/actors/spikes.h"
#include "game/run/actors/weapon.h"
#include "game/run/actors/weapon_pickup.h"

// What the level draws after its own batch: the shots that register themselves while the actors
// draw, each class's batch in turn, then the hero's shells.
void DrawShotsAndTrails(GameContext& game)
{
    Projectile::DrawAll(game);
    HomingMissile::DrawAll(game);
    Beam::DrawAll(game);
    Player::DrawShells(game);
}

// Every actor class's static content, in the order the game has always loaded it.
void LoadActorContent()
{
    Player::LoadContent();
    Projectile::LoadContent();
    Head::LoadContent();
    Coin::LoadContent();
    Bricks::LoadContent();
    // The record sign's.
    Marker::LoadContent();
    // The monsters' shared textures, then each monster class's in the order PoisonCloud, Bomb,
    // Vampire, Demon, Mummy, Zombie, Yeti, Werewolf, Gloopling.
    Monster::LoadContent();
    PoisonCloud::LoadContent();
    Bomb::LoadContent();
    Vampire::LoadContent();
    Demon::LoadContent();
    Mummy::LoadContent();
    Zombie::LoadContent();
    Yeti::LoadContent();
    Werewolf::LoadContent();
    Gloopling::LoadContent();
    // The hero's lightning bolt and beam.
    Lightning::LoadContent();
    Beam::LoadContent();
    // The special weapons' own content.
    HomingMissile::LoadContent();
    ComboBlade::LoadContent();
    // The run's pickups and the bike wreck.
    HeartPickup::LoadContent();
    CoglingPickup::LoadContent();
    WeaponPickup::LoadContent();
    BikeFrags::LoadContent();
    // The run's scenery: the ambient creatures, then the ground props.
    Bat::LoadContent();
    Bird::LoadContent();
    Butterfly::LoadContent();
    ClimbingYeti::LoadContent();
    Leaf::LoadContent();
    Sand::LoadContent();
    Bone::LoadContent();
    Newspaper::LoadContent();
    Puddle::LoadContent();
}

namespace
{
// The classes' content released, in the reverse order, then the weapon records they point into.
void UnloadActorContent()
{
    Beam::UnloadContent();
    Lightning::UnloadContent();
    // The monster classes' in the order they were loaded, after the shared textures.
    Monster::UnloadContent();
    PoisonCloud::UnloadContent();
    Bomb::UnloadContent();
    Vampire::UnloadContent();
    Demon::UnloadContent();
    Mummy::UnloadContent();
    Zombie::UnloadContent();
    Yeti::UnloadContent();
    Werewolf::UnloadContent();
    Gloopling::UnloadContent();
    HomingMissile::UnloadContent();
    ComboBlade::UnloadContent();
    HeartPickup::UnloadContent();
    CoglingPickup::UnloadContent();
    WeaponPickup::UnloadContent();
    BikeFrags::UnloadContent();
    // The run's scenery.
    Puddle::UnloadContent();
    Newspaper::UnloadContent();
    Bone::UnloadContent();
    Sand::UnloadContent();
    Leaf::UnloadContent();
    ClimbingYeti::UnloadContent();
    Butterfly::UnloadContent();
    Bird::UnloadContent();
    Bat::UnloadContent();
    Head::UnloadContent();
    Coin::UnloadContent();
    Bricks::UnloadContent();
    Marker::UnloadContent();
    Projectile::UnloadContent();
    Player::UnloadContent();
    Weapon::UnloadContent();
}
} // namespace

void ShutdownActors()
{
    // The game state's exit has cleared the run; what the menu or a test left goes now, while the
    // heap it lives in still exists.
    ActorManager::Clear();
    ParticleManager::Clear();
    ParticleTemplates_Deinit();
    UnloadActorContent();
    MagicParticlesShutdown();
    // The run's spikes go back to their pool before it is freed.
    SpikeManager::DestroyLevelSpikes();
    Spike::HeapDestroy();
    Actor::HeapDestroy();
    ParticleEmitter::HeapDestroy();
    Particle::HeapDestroy();
    ActorManager::Deinit();
}
