#pragma once

#include "engine/core/list.h"
#include "engine/core/vector.h"
#include "game/core/game_rect.h"

#include <cstddef>
#include <cstdint>

class GameContext;
class LevelChunk;
class LinkedHeap;
namespace Plinth
{
class File;
}

// The actor type ids: the `type` field, the factory's argument and the word written before each
// actor's run-state record. 15 and 18 are not assigned.
enum ActorTypeId : int32_t
{
    ActorPlayer = 1,
    ActorPoisonCloud = 2,
    ActorZombie = 3,
    ActorDemon = 4,
    ActorVampire = 5,
    ActorMummy = 6,
    ActorYeti = 7,
    ActorGloopling = 8,
    ActorBomb = 9,
    ActorWerewolf = 10,
    ActorBird = 11,
    ActorButterfly = 12,
    ActorHead = 13,
    ActorBricks = 14,
    ActorNewspaper = 16,
    ActorSand = 17,
    ActorLeaf = 19,
    ActorPuddle = 20,
    ActorBone = 21,
    ActorMarker = 22,
    ActorBat = 23,
    ActorHeartPickup = 24,
    ActorCoglingPickup = 25,
    ActorProjectile = 26,
    ActorBeam = 27,
    ActorWeaponPickup = 28,
    ActorLightning = 29,
    ActorHomingMissile = 30,
    ActorBikeFrags = 31,
    ActorClimbingYeti = 32,
    ActorCoin = 33,
    ActorMoon = 34,
    ActorStaticSprite = 35,
    ActorPortal = 36,
    ActorComboBlade = 37,
};

// Monsters are types 2 to 10; targeting and the monster look-ups consider 3 to 10 (not the cloud).
inline constexpr bool IsMonsterType(int type) { return type >= ActorPoisonCloud && type <= ActorWerewolf; }
inline constexpr bool IsTargetableMonsterType(int type) { return type >= ActorZombie && type <= ActorWerewolf; }

// What a creator hands to an actor's Init; filled on the creator's stack. Each class reads the fields
// it needs, some in another width (a class may read index's bits as a float).
struct ActorTemplate
{
    // Monsters and level props: the level's environment; some debris: a variant number.
    int32_t index = 0;
    // A class-specific number (the distance or score a marker shows).
    int32_t value = 0;
    // Not owned. Monsters and chunk props: their LevelChunk; attacks: the firing weapon's WeaponInfo;
    // others: an object of their own.
    void* context = nullptr;
    // Not owned; class-specific.
    void* context2 = nullptr;
    // Monsters: a walker of the main menu.
    bool firstFlag = false;
    // Monsters: drops in from above.
    bool secondFlag = false;
    bool thirdFlag = false;
};

// Every object of a run or of the main-menu scene. Actors live only in the actor heap and only the
// manager (ActorManager) owns them; code tells them apart by `type`, never by run-time type
// information. An actor ends itself by raising `kill`; the manager deletes it after the update.
class Actor
{
public:
    using ActorList = Plinth::List<Actor*>;
    using Node = ActorList::Node;

    explicit Actor(int32_t actorType);
    virtual ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // Once, by the creator, before the first Update; the hero gets a null template.
    virtual void Init(ActorTemplate* actorTemplate) = 0;
    // Ends the actor's part in the run (sounds, emitters, registrations); most classes raise `kill`.
    virtual void Destroy() = 0;
    // One fixed logic step.
    virtual void Update(GameContext& game) = 0;
    // Queues the actor's sprites.
    virtual void Draw(GameContext& game) = 0;
    virtual _Vector2<float> GetPosition() const;
    // The two size values (queries 0 and 1) the level places monsters and poison clouds by: a
    // sky-mode cloud's height step and a dropping ghost's centring. No class answers one, so each is
    // 0: sky-mode clouds keep the fixed heights and a ghost drops by its corner.
    virtual float GetPlacementSize(int query) const;
    // Told of an overlap found by ActorManager::CollidingWith; both parties are told.
    virtual void CollisionResponse(GameContext& game, Actor* other);
    // The hero's answer to touching another actor's special zone.
    virtual void CollisionResponseSpecial(GameContext& game, Actor* other);
    virtual bool IsCollidingSpecial(GameContext& game, GameRect* rect);
    // Told of an overlap found by ActorManager::CollidingWithRect, with its code unchanged.
    virtual void CollisionResponseRect(GameContext& game, Actor* other, int code);
    virtual bool IsColliding(GameContext& game, GameRect* rect);
    // Appends the actor's run-state record; false when a write fails. The base writes nothing.
    virtual bool SaveState(Plinth::File* file);
    virtual bool LoadState(Plinth::File* file);
    // Fills collisionRect and returns a copy; the base's is all zero, so it never collides.
    virtual GameRect GetCollisionRect();
    // Debug overlay: the collision rectangle as a translucent quad in batch layer 14.
    virtual void DrawCollisions(GameContext& game);

    // From the actor heap only; null (and no constructor run) when there is no heap or it is full.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    // The heap all actors come from: made once at start-up, destroyed at shutdown after every actor
    // is gone. Creating it again replaces it (only when no actor is alive).
    static void HeapCreate(uint32_t byteCount);
    static void HeapDestroy();
    static LinkedHeap* heap;
    static constexpr uint32_t c_heapSize = 196608;

    int32_t type;
    bool visible = true;
    // Near enough to the screen to take part in collision; classes that care recompute it.
    bool onScreen = false;
    bool kill = false;
    _Vector2<float> position;
    GameRect collisionRect;
    // Not owned: the chunk the actor stands on or last touched.
    LevelChunk* chunk = nullptr;
    // Not owned: the actor's node in the manager's list, set by ActorManager::Create.
    Node* node = nullptr;
};
