#pragma once

#include "game/core/memory_pool.h"
#include "game/run/actors/actor.h"

#include <bitset>
#include <cstdint>
#include <vector>

class GameContext;
namespace Plinth
{
class File;
}

// Owns every live actor of the main menu and of a run: creates them by type id, keeps them in one
// list in creation order, updates and draws them once a frame, deletes those that raised `kill`,
// answers the actors' collision and look-up queries and writes their run state. Used through its
// static operations; the one object, `instance`, holds the frame's kill list. Main thread only.
class ActorManager
{
public:
    static constexpr int c_poolSize = 400;
    static constexpr int c_killListSize = 128;

    using ActorList = Actor::ActorList;
    using Node = Actor::Node;

    ActorManager() = default;
    // At program exit: clears what is still alive.
    ~ActorManager();
    ActorManager(const ActorManager&) = delete;
    ActorManager& operator=(const ActorManager&) = delete;

    static ActorManager instance;
    // The live actors, head first; null before Init and after Deinit. Its nodes come from `pool`.
    static ActorList* actors;
    static MemoryPool<Node>* pool;

    // The empty list and the pool of 400 nodes named "-", each made only when missing.
    static void Init();
    // Clear, then frees the list and the pool.
    static void Deinit();

    // Null with no list, for an id the factory does not know, or when the actor heap or the pool is
    // full (nothing is left allocated then). Init is the caller's.
    static Actor* Create(int type);
    // Links an actor made from the actor heap at the tail, as Create does with the factory's; false
    // (and the actor deleted) with no list or no free node.
    static bool Link(Actor* actor);

    // Every actor's Update, those created meanwhile included, then the removal of those that raised
    // `kill`. At most 128 are removed per update; the rest wait, not updated again, for the next.
    static void Update(GameContext& game);
    static void UpdateKillList();
    static void Draw(GameContext& game);

    // Every on-screen actor whose IsColliding accepts rect is told of `actor`, and `actor` of it;
    // the hero also asks each for its special zone.
    static void CollidingWith(GameContext& game, Actor* actor, GameRect* rect);
    static void CollidingWithRect(GameContext& game, Actor* actor, GameRect* rect, int code);

    // The index-th (from 0) actor whose type lies in typeMin..typeMax; typeMax -1 means typeMin.
    static Actor* GetActor(int typeMin, int typeMax, int index);
    static bool IsValidActor(const Actor* actor);
    // The live actors of a type into out (up to capacity, out may be null), returning how many
    // there are.
    static int GetActorsOfType(int type, Actor** out, int capacity);
    // The targetable monsters of a type, or of types 3 to 10 for -1, in list order.
    static std::vector<Actor*> GetMonsters(int type);
    // The nearest targetable monster ahead of `from` within range and the slope's cone; the current
    // target when it is the only one; null when none qualifies.
    static Actor* FindTarget(_Vector2<float> from, float slope, int range, Actor* current);
    // False while a projectile, a homing missile, the bike wreck or a combo blade is alive.
    static bool HasActionResolved();

    // Destroy and delete every actor.
    static void Clear();
    // The level-transition clear: the hero and the combo blades stay, the blades moved back by the
    // hero's x plus 150; the hero is linked last.
    static void ClearExcludingPlayer();
    // The number of records, then each saved actor's type id and record. False on a failed write.
    static bool SaveState(Plinth::File* file);

    // The game of the latest Update; null before the first.
    static GameContext* GetLastGame() { return s_lastGame; }
    // The frame's kill list as it stands (tests read it).
    int GetKillCount() const { return m_killCount; }

private:
    static void DeleteActorAt(Node* node);
    static void ResetNodes();
    static int NodeIndex(const Node* node);

    Node* m_killList[c_killListSize] = {};
    int32_t m_killCount = 0;
    // Nodes of actors that raised `kill` once the list was full, by node index: removed next update.
    std::bitset<c_poolSize> m_deferred;

    static GameContext* s_lastGame;
};
