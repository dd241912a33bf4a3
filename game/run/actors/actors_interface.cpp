#include "game/run/actors/actors_interface.h"

#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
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
#include "game/run/actors/player_interface.h"
#include "game/run/actors/poison_cloud.h"
#include "game/run/actors/projectile.h"
#include "game/run/actors/spikes.h"
#include "game/run/actors/weapon.h"
#include "game/run/actors/weapon_pickup.h"

namespace
{
// The level's template carries the same fields under the names of its own use.
ActorTemplate FromLevelTemplate(const LevelActorTemplate& from)
{
    ActorTemplate to;
    to.index = from.environment;
    to.value = from.spare;
    to.context = from.chunk;
    to.context2 = from.sound;
    to.firstFlag = from.flag != 0;
    to.secondFlag = from.dropsIn != 0;
    to.thirdFlag = from.thirdFlag != 0;
    return to;
}

void InitActor(Actor* actor, const LevelActorTemplate* levelTemplate)
{
    if (actor == nullptr)
        return;
    if (levelTemplate == nullptr)
    {
        actor->Init(nullptr);
        return;
    }
    ActorTemplate actorTemplate = FromLevelTemplate(*levelTemplate);
    actor->Init(&actorTemplate);
}

int GetActorsOfType(int type, Actor** out, int capacity)
{
    int count = 0;
    if (ActorManager::actors == nullptr)
        return 0;
    for (Actor::Node* node = ActorManager::actors->GetHead(); node != nullptr; node = node->next)
    {
        if (node->value == nullptr || node->value->type != type)
            continue;
        if (out != nullptr && count < capacity)
            out[count] = node->value;
        ++count;
    }
    return count;
}



// What the level draws after its own batch: the shots that register themselves while the actors
// draw, each class's batch in turn, then the hero's shells.
void DrawShotsAndTrails()
{
    if (GameContext* game = GameContext::GetInstance())
    {
        Projectile::DrawAll(*game);
        HomingMissile::DrawAll(*game);
        Beam::DrawAll(*game);
        Player::DrawShells(*game);
    }
}


// The sprite particles: the manager's frame, its clearing between game states, and its pools and
// templates at start-up. Without a game there is nothing to step or draw against.
void InstallParticleEntries(GameActorsInterface& t)
{
    t.UpdateParticles = []
    {
        if (GameContext* game = GameContext::GetInstance())
            ParticleManager::Update(*game);
    };
    t.DrawParticles = []
    {
        if (GameContext* game = GameContext::GetInstance())
            ParticleManager::Draw(*game);
    };
    t.ClearParticles = [] { ParticleManager::Clear(); };
}

void InstallManagerEntries(GameActorsInterface& t)
{
    t.CreateActor = [](int type) { return ActorManager::Create(type); };
    t.InitActor = &InitActor;
    t.SetActorPosition = [](Actor* actor, float x, float y)
    {
        if (actor != nullptr)
            actor->position = _Vector2<float>(x, y);
    };
    t.GetActorPosition = [](const Actor* actor, float* x, float* y)
    {
        const _Vector2<float> at = actor != nullptr ? actor->GetPosition() : _Vector2<float>::Zero;
        *x = at.x;
        *y = at.y;
    };
    t.GetActorType = [](const Actor* actor) { return actor != nullptr ? static_cast<int>(actor->type) : 0; };
    t.SetActorChunk = [](Actor* actor, LevelChunk* chunk)
    {
        if (actor != nullptr)
            actor->chunk = chunk;
    };
    t.GetActorChunk = [](const Actor* actor) { return actor != nullptr ? actor->chunk : nullptr; };
    t.DestroyActor = [](Actor* actor)
    {
        if (actor != nullptr)
            actor->Destroy();
    };
    t.IsValidActor = [](const Actor* actor) { return ActorManager::IsValidActor(actor); };
    t.GetFirstActor = [](int type) { return ActorManager::GetActor(type, -1, 0); };
    t.GetActorsOfType = &GetActorsOfType;
    t.ClearActorsExcludingPlayer = [] { ActorManager::ClearExcludingPlayer(); };
    t.HasActionResolved = [] { return ActorManager::HasActionResolved(); };
    t.ClearActors = [] { ActorManager::Clear(); };
    t.UpdateActors = []
    {
        if (GameContext* game = GameContext::GetInstance())
            ActorManager::Update(*game);
    };
    t.DrawActors = []
    {
        if (GameContext* game = GameContext::GetInstance())
            ActorManager::Draw(*game);
    };
}
} // namespace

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

void ActorsInstall()
{
    GameActorsInterface t = GetGameActorsInterface();
    InstallManagerEntries(t);
    InstallParticleEntries(t);

    // The weapons' entries.
    t.DrawShotsAndTrails = &DrawShotsAndTrails;
    t.DrawMonsterTrails = []
    {
        if (GameContext* game = GameContext::GetInstance())
            Gloopling::DrawAllTrails(*game);
    };

    // The coins' entries: a pattern coin stands still until the picture arrives on screen, its
    // glint phase set by its column so that the glint sweeps along a row; the run's coin
    // statistics start at 0.
    t.SetUpCoin = [](Actor* actor, int column, float time, const char* name)
    {
        if (actor == nullptr || actor->type != Coin::c_actorType)
            return;
        Coin* coin = static_cast<Coin*>(actor);
        coin->MakeStill();
        coin->spinPhase = static_cast<float>(column);
        coin->stillDelay = time > 0.0f ? time : 0.0f;
        coin->source = name != nullptr ? name : "";
    };
    t.ResetCoinStats = &Coin::ResetCoinStats;
    // What the run's coins have added, which the play state banks.
    t.GetRunCurrency = [](int kind)
    {
        switch (kind)
        {
        case 0:
            return static_cast<int>(Coin::runTotals.coins);
        case 1:
            return static_cast<int>(Coin::runTotals.gems);
        case 2:
            return static_cast<int>(Coin::runTotals.shards);
        default:
            return 0;
        }
    };
    t.ClearRunCurrency = [] { Coin::runTotals = Coin::RunTotals(); };

    // The leaves of a group the level scatters: each drawn at its own offset from the group's
    // place, only the first one crunching.
    t.SetUpLeaf = [](Actor* actor, float dx, float dy, bool playsSound)
    {
        if (actor == nullptr || actor->type != Leaf::c_actorType)
            return;
        Leaf* leaf = static_cast<Leaf*>(actor);
        leaf->drawOffset = _Vector2<float>(dx, dy);
        leaf->playsSound = playsSound;
    };

    // The monsters the level places: which type, and whether it is a big head (before its Init).
    t.GetMonsterTypeToSpawn = [](int environment) { return static_cast<int>(Monster::GetMonsterTypeToSpawn(environment)); };
    t.GetMonsterType = [](int environment) { return static_cast<int>(Monster::GetMonsterType(environment)); };
    t.StartMonsterRun = []
    {
        if (GameContext* game = GameContext::GetInstance())
            Monster::StartRun(*game);
    };
    t.SetBigHead = [](Actor* monster, bool safeGround)
    {
        if (monster != nullptr && IsMonsterType(monster->type))
            static_cast<Monster*>(monster)->SetBigHead(safeGround);
    };

    // The level's crates.
    WeaponPickup::Install(t);

    // The hero's entries.
    PlayerInstall(t);

    // The level's spikes.
    SpikesInstall(t);

    // The named particle effects.
    MagicParticlesInstall(t);

    // The record sign's texts.
    t.DrawMarkerText = [](Actor* marker)
    {
        GameContext* game = GameContext::GetInstance();
        if (game != nullptr && ActorManager::IsValidActor(marker) && marker->type == ActorMarker)
            static_cast<Marker*>(marker)->DrawString(*game);
    };

    SetGameActorsInterface(t);
}
