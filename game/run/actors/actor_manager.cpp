/*
 * Keeps the live actors in one linked list whose nodes come from a fixed pool, and runs a frame as
 * a walk in list order followed by a separate removal pass. Create and Link put an actor at the
 * tail; Update runs the actors and queues the nodes of killed ones, and UpdateKillList then
 * unlinks and deletes those, so no link changes under the walk. The two clears delete in place and
 * leave emptied nodes linked until ResetNodes, which is why walks must expect a null value. Init
 * has to come before an actor can be made. The game remembered by Update gives the clears their
 * level and SaveState its current hero.
 */
#include "game/run/actors/actor_manager.h"

#include "engine/core/file.h"
#include "game/core/game_context.h"
#include "game/core/run_trace.h"
#include "game/run/actors/actor_factory.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/projectile.h"
#include "game/run/level.h"

ActorManager ActorManager::instance;
ActorManager::ActorList* ActorManager::actors = nullptr;
MemoryPool<ActorManager::Node>* ActorManager::pool = nullptr;
GameContext* ActorManager::s_lastGame = nullptr;

namespace
{
bool WriteInt(Plinth::File* file, int32_t value)
{
    // Lowest byte first whatever the host's byte order: 258 goes out as 2, 1, 0, 0.
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return file->Write(bytes, 4);
}

// Whether SaveState follows the type id with the actor's own record. An actor outside these ranges
// still has its id written and is still counted.
bool HasRecord(int type)
{
    return (type >= ActorPlayer && type <= ActorGloopling) || type == ActorWerewolf || type == ActorHeartPickup ||
           (type >= ActorWeaponPickup && type <= ActorClimbingYeti);
}

// The level steers by the last monster and bomb it placed; it must not keep one that is deleted.
void ForgetInLevel(Level* level, Actor* actor)
{
    // The level is null until the first Update has named a game; there is then nothing to forget.
    if (level == nullptr || !IsMonsterType(actor->type))
        return;
    level->RemoveIfLast(actor);
    if (actor->type == ActorBomb)
        level->RemoveIfLastBomb(actor);
}

Level* LastLevel(GameContext* game)
{
    return game != nullptr ? game->GetLevel() : nullptr;
}

// Whether a monster may be aimed at: the monster base's own question; other actors never are.
bool IsTargetable(Actor* actor)
{
    // The type test must come first: it is what makes the cast to Monster valid.
    return actor != nullptr && IsMonsterType(actor->type) && static_cast<Monster*>(actor)->IsTargetable();
}

// The weapon type of the WeaponInfo a projectile was fired with.
int32_t ProjectileKind(const Actor* actor)
{
    return static_cast<const Projectile*>(actor)->kind;
}
} // namespace

ActorManager::~ActorManager()
{
    // After Deinit the list is null and nothing is left to do.
    if (actors != nullptr)
        Clear();
}

void ActorManager::Init()
{
    if (actors == nullptr)
        actors = new ActorList();
    if (pool == nullptr)
    {
        pool = new MemoryPool<Node>();
        pool->Create("-", c_poolSize);
    }
}

void ActorManager::Deinit()
{
    // Clear comes first because it still needs the list, the pool and s_lastGame, through which it
    // reaches the level.
    Clear();
    delete actors;
    actors = nullptr;
    delete pool;
    pool = nullptr;
    s_lastGame = nullptr;
}

// The node's place in the pool, 0 to 399, which is also its bit in m_deferred; -1 for a node from
// elsewhere, since subtracting pointers means something only within the pool's own array.
int ActorManager::NodeIndex(const Node* node)
{
    if (pool == nullptr || !pool->Contains(node))
        return -1;
    return static_cast<int>(node - pool->GetElement(0));
}

Actor* ActorManager::Create(int type)
{
    if (actors == nullptr || pool == nullptr)
        return nullptr;
    // Checked first, so a refused creation runs no constructor.
    if (pool->GetFreeCount() == 0)
        return nullptr;
    // With a full pool this is not reached, so an unknown id prints its message only while a node
    // is free.
    Actor* actor = CreateActor(type);
    if (actor == nullptr)
        return nullptr;
    return Link(actor) ? actor : nullptr;
}

// Takes ownership in every case: on false the actor is already deleted and the caller must not
// touch it. ClearExcludingPlayer also uses this to put surviving actors on fresh nodes, which
// traces them as made once more.
bool ActorManager::Link(Actor* actor)
{
    if (actor == nullptr)
        return false;
    Node* node = actors != nullptr && pool != nullptr ? pool->Take() : nullptr;
    if (node == nullptr)
    {
        delete actor;
        return false;
    }
    node->value = actor;
    node->previous = nullptr;
    node->next = nullptr;
    actor->node = node;
    actors->AddTail(node);
    TraceRunEvent(RunEvent::Made, actor->type);
    return true;
}

void ActorManager::Update(GameContext& game)
{
    s_lastGame = &game;
    if (actors == nullptr)
        return;
    ActorManager& self = instance;
    Level* const level = game.GetLevel();
    // The next pointer is read after the actor has run, so an actor appended by an Update is
    // reached in this same walk.
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        Actor* actor = node->value;
        if (actor == nullptr)
            continue;
        const int index = NodeIndex(node);
        // A set bit means the actor raised `kill` in an earlier update that had no room for it. It
        // goes straight to the queue without another Update, and the level was already told to
        // forget it then.
        const bool deferred = index >= 0 && self.m_deferred.test(static_cast<size_t>(index));
        if (!deferred)
        {
            actor->Update(game);
            if (!actor->kill)
                continue;
            ForgetInLevel(level, actor);
        }
        // With 200 kills in one update the first 128 nodes are queued and 72 get their bit set;
        // the next update queues those 72, ahead of new kills that stand later in the list.
        if (self.m_killCount < c_killListSize)
        {
            self.m_killList[self.m_killCount++] = node;
            // The node is about to return to the pool. A bit left set would make the next actor on
            // this node be removed without ever being updated.
            if (index >= 0)
                self.m_deferred.reset(static_cast<size_t>(index));
        }
        else if (index >= 0)
        {
            self.m_deferred.set(static_cast<size_t>(index));
        }
    }
    UpdateKillList();
}

// Empties the node but leaves it linked, so a walk standing on it can still go on to the next. The
// value is nulled before the delete so that a walk started from the actor's destructor skips the
// half-destroyed actor.
void ActorManager::DeleteActorAt(Node* node)
{
    Actor* actor = node->value;
    node->value = nullptr;
    if (actor != nullptr)
    {
        TraceRunEvent(RunEvent::Removed, actor->type);
        actor->node = nullptr;
        delete actor;
    }
}

// Must run outside a walk of the list, as it unlinks nodes. Update calls it once its own walk is
// over, and it leaves the queue empty for the next frame.
void ActorManager::UpdateKillList()
{
    ActorManager& self = instance;
    for (int i = 0; i < self.m_killCount; ++i)
    {
        Node* node = self.m_killList[i];
        self.m_killList[i] = nullptr;
        if (node == nullptr)
            continue;
        if (actors != nullptr)
            actors->RemoveNode(node);
        if (pool != nullptr)
            pool->Give(node);
        DeleteActorAt(node);
    }
    self.m_killCount = 0;
}

void ActorManager::Draw(GameContext& game)
{
    if (actors == nullptr)
        return;
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        if (node->value != nullptr)
            node->value->Draw(game);
    }
}

// The actor itself is not left out of the walk: when it is on screen and its own IsColliding
// accepts rect, it is told of itself twice. For another actor, that one responds first and `actor`
// second.
void ActorManager::CollidingWith(GameContext& game, Actor* actor, GameRect* rect)
{
    if (actors == nullptr || actor == nullptr)
        return;
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        Actor* other = node->value;
        if (other == nullptr || !other->onScreen)
            continue;
        if (other->IsColliding(game, rect))
        {
            other->CollisionResponse(game, actor);
            actor->CollisionResponse(game, other);
        }
        // Asked independently of the plain overlap, so one actor can give the hero both responses,
        // or the special one alone.
        if (actor->type == ActorPlayer && other->IsCollidingSpecial(game, rect))
            actor->CollisionResponseSpecial(game, other);
    }
}

void ActorManager::CollidingWithRect(GameContext& game, Actor* actor, GameRect* rect, int code)
{
    if (actors == nullptr || actor == nullptr)
        return;
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        Actor* other = node->value;
        if (other == nullptr || !other->onScreen)
            continue;
        if (other->IsColliding(game, rect))
        {
            other->CollisionResponseRect(game, actor, code);
            actor->CollisionResponseRect(game, other, code);
        }
    }
}

Actor* ActorManager::GetActor(int typeMin, int typeMax, int index)
{
    if (actors == nullptr)
        return nullptr;
    if (typeMax == -1)
        typeMax = typeMin;
    int count = 0;
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        Actor* actor = node->value;
        if (actor == nullptr || actor->type < typeMin || actor->type > typeMax)
            continue;
        // The index is compared before counting, so index 0 is the first match; a negative index
        // never matches and gives null.
        if (count == index)
            return actor;
        ++count;
    }
    return nullptr;
}

bool ActorManager::IsValidActor(const Actor* actor)
{
    if (actors == nullptr || actor == nullptr)
        return false;
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        if (node->value == actor)
            return true;
    }
    return false;
}

// The result can exceed capacity, so a caller reading `out` must stop at the smaller of the two.
// With three actors of the type and capacity 1, one pointer is copied and 3 is returned.
int ActorManager::GetActorsOfType(int type, Actor** out, int capacity)
{
    int count = 0;
    if (actors == nullptr)
        return 0;
    for (Actor::Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        if (node->value == nullptr || node->value->type != type)
            continue;
        if (out != nullptr && count < capacity)
            out[count] = node->value;
        ++count;
    }
    return count;
}

std::vector<Actor*> ActorManager::GetMonsters(int type)
{
    std::vector<Actor*> found;
    found.reserve(16);
    if (actors == nullptr)
        return found;
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        Actor* actor = node->value;
        if (actor == nullptr)
            continue;
        // A given type is still put to IsTargetable, so asking for a type that is no monster gives
        // an empty list.
        const bool wanted = type == -1 ? IsTargetableMonsterType(actor->type) : actor->type == type;
        if (wanted && IsTargetable(actor))
            found.push_back(actor);
    }
    return found;
}

Actor* ActorManager::FindTarget(_Vector2<float> from, float slope, int range, Actor* current)
{
    if (actors == nullptr)
        return nullptr;
    Actor* best = nullptr;
    bool currentSeen = false;
    // The farthest dx still accepted; it shrinks with each candidate taken, so the last one taken
    // is the nearest in x.
    float reach = static_cast<float>(range);
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        Actor* actor = node->value;
        if (actor == nullptr || !IsTargetableMonsterType(actor->type))
            continue;
        const _Vector2<float> at = actor->GetPosition();
        const float dx = at.x - from.x;
        const float dy = at.y - from.y;
        if (!IsTargetable(actor) || dx < 0.0f || dx > reach)
            continue;
        // Half the cone's height at this distance, starting at 100 * slope rather than at a point.
        // With slope 0.5 and dx 100 it is 100: a dy of -100 is inside, a dy of 100 is outside.
        const float cone = (dx + 100.0f) * slope;
        if (dy < -cone || dy >= cone)
            continue;
        // The current target is noted but does not shrink the reach, so a farther monster is
        // preferred to it and the aim moves on whenever there is another candidate.
        if (actor == current)
        {
            currentSeen = true;
            continue;
        }
        best = actor;
        // The fraction is dropped: after a monster at 120.7 the reach is 120, so one at 120.5 is
        // refused, while one at exactly 120 replaces it. At equal whole distances the later in the
        // list wins.
        reach = static_cast<float>(static_cast<int>(dx));
    }
    if (best != nullptr)
        return best;
    return currentSeen ? current : nullptr;
}

bool ActorManager::HasActionResolved()
{
    if (actors == nullptr)
        return true;
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        const Actor* actor = node->value;
        if (actor == nullptr)
            continue;
        const int type = actor->type;
        if (type == ActorProjectile || type == ActorHomingMissile || type == ActorBikeFrags || type == ActorComboBlade)
            return false;
    }
    return true;
}

// Forgets the nodes without deleting their actors, so actors must be deleted or held elsewhere
// beforehand. The kill list and the deferred bits go too, because the same nodes will be handed
// out again for other actors.
void ActorManager::ResetNodes()
{
    if (actors != nullptr)
        actors->Clear();
    if (pool != nullptr)
        pool->Reset();
    instance.m_killCount = 0;
    instance.m_deferred.reset();
    for (Node*& entry : instance.m_killList)
        entry = nullptr;
}

void ActorManager::Clear()
{
    if (actors == nullptr)
        return;
    // Destroy may create actors; they are appended and met later in this walk. The heroes are
    // destroyed in turn but deleted last: a monster's destructor tells the hero to drop it from the
    // beam.
    Level* const level = LastLevel(s_lastGame);
    std::vector<Node*> heroes;
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        if (node->value == nullptr)
            continue;
        node->value->Destroy();
        if (node->value->type == ActorPlayer)
        {
            heroes.push_back(node);
            continue;
        }
        ForgetInLevel(level, node->value);
        DeleteActorAt(node);
    }
    for (Node* node : heroes)
        DeleteActorAt(node);
    ResetNodes();
}

void ActorManager::ClearExcludingPlayer()
{
    if (actors == nullptr)
        return;
    // Read before the walk: the game's hero may be an earlier one that the walk deletes.
    const Actor* current = s_lastGame != nullptr ? s_lastGame->GetPlayer() : nullptr;
    // Position is copied out here, and the pointer is not followed again after the walk.
    const bool haveCurrent = current != nullptr;
    const float currentX = haveCurrent ? current->GetPosition().x : 0.0f;
    Level* const level = LastLevel(s_lastGame);
    Actor* hero = nullptr;
    std::vector<Actor*> blades;
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        Actor* actor = node->value;
        if (actor == nullptr)
            continue;
        if (actor->type == ActorPlayer)
        {
            // When several, the last one stays; an earlier one goes as any other actor does.
            if (hero != nullptr)
            {
                hero->Destroy();
                DeleteActorAt(hero->node);
            }
            hero = actor;
            continue;
        }
        if (actor->type == ActorComboBlade)
        {
            blades.push_back(actor);
            continue;
        }
        actor->Destroy();
        ForgetInLevel(level, actor);
        DeleteActorAt(node);
    }
    // The remembered game's hero decides the shift; without one, the hero that stays does, and
    // with no hero at all it is 0. At x -120 the shift is -120 + 150 = 30, so a blade at 500 lands
    // on 470.
    const float heroX = haveCurrent ? currentX : hero != nullptr ? hero->GetPosition().x : 0.0f;
    // Before relinking, as this empties the list and frees all nodes. The survivors held nodes of
    // this pool before, so there is room for them again.
    ResetNodes();
    for (Actor* blade : blades)
    {
        blade->position.x -= heroX + 150.0f;
        Link(blade);
    }
    if (hero != nullptr)
        Link(hero);
}

bool ActorManager::SaveState(Plinth::File* file)
{
    if (actors == nullptr)
        return true;
    if (file == nullptr)
        return false;
    const Actor* current = s_lastGame != nullptr ? s_lastGame->GetPlayer() : nullptr;
    // A hero that is not the run's current one writes nothing, so the count leaves it out.
    const auto skipped = [&](const Actor* actor)
    { return actor->type == ActorPlayer && s_lastGame != nullptr && actor != current; };
    int32_t count = 0;
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        if (node->value != nullptr && !skipped(node->value))
            ++count;
    }
    // A failure here or later returns at once and leaves what was already written in the file.
    if (!WriteInt(file, count))
        return false;
    for (Node* node = actors->GetHead(); node != nullptr; node = node->next)
    {
        Actor* actor = node->value;
        if (actor == nullptr || skipped(actor))
            continue;
        if (!WriteInt(file, actor->type))
            return false;
        if (actor->type == ActorProjectile)
        {
            // The kind stands between the type id and the projectile's own record.
            if (!WriteInt(file, ProjectileKind(actor)) || !actor->SaveState(file))
                return false;
        }
        else if (HasRecord(actor->type) && !actor->SaveState(file))
        {
            return false;
        }
    }
    return true;
}
