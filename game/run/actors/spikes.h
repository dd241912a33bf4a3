#pragma once

#include "engine/core/list.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/core/game_rect.h"
#include "game/core/memory_pool.h"

#include <cstddef>
#include <cstdint>

class Actor;
class GameContext;
namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

// One 32 x 32 spike on the ground of a run. Spikes are not actors: the run's SpikeManager keeps
// them, and a pool of 60 backs them so that placing one during play never allocates.
class Spike
{
public:
    static constexpr int c_poolSize = 60;

    Spike(Plinth::SmartPtr<Plinth::Texture2D> spikeTexture, const _Vector2<float>& at);

    // True when the spike is to be removed: scrolled off to the left, or broken.
    bool Update(GameContext& game);
    void Draw(GameContext& game);
    // Recomputes collisionRect, 24 x 12 screen pixels over the points, and returns it.
    GameRect GetColisionRect();
    bool IsColliding(GameContext& game, GameRect* rect);
    // Breaks the spike: a puff of its own texture, the breaking sound unless it is playing already;
    // it goes at the next manager update.
    void SetDestroyed(GameContext& game);

    // From the pool while it has room, otherwise from the general heap; delete gives back what
    // came from the pool.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    static void HeapCreate();
    static void HeapDestroy();
    static std::size_t PoolFreeCount();

    Plinth::SmartPtr<Plinth::Texture2D> texture;
    // x in level coordinates, y up.
    _Vector2<float> position;
    GameRect collisionRect;
    bool onScreen = true;
    bool destroyed = false;

    // The breaking puff: the particle system's puff template copied with the spike's texture at
    // the spike's position (tests put a counter in its place). Null: a spike breaks without one.
    static void (*s_breakEffect)(GameContext& game, const Plinth::SmartPtr<Plinth::Texture2D>& texture,
                                 const _Vector2<float>& at);
    static void MakeBreakPuff(GameContext& game, const Plinth::SmartPtr<Plinth::Texture2D>& texture,
                              const _Vector2<float>& at);
};

// The run's spikes in the order they were placed, at most 60 at once.
class SpikeManager
{
public:
    using SpikeList = Plinth::List<Spike*>;
    static constexpr int c_environmentCount = 6;
    static constexpr int c_nodeCount = 60;
    static constexpr int c_spikeBreakEffect = 88; // "spikes_break"

    SpikeManager();
    ~SpikeManager();
    SpikeManager(const SpikeManager&) = delete;
    SpikeManager& operator=(const SpikeManager&) = delete;

    static void LoadContent();
    static void UnloadContent();
    // The texture of environment 0 to 5 ("china" ... "nycity"); null for any other number.
    static Plinth::SmartPtr<Plinth::Texture2D> TextureFor(int environment);

    // Nothing for an environment outside 0 to 5 or while all 60 nodes are in use.
    void Add(const _Vector2<float>& at, int environment);
    // Removes at most one spike an update: the last in the list that asked.
    void Update(GameContext& game);
    void Draw(GameContext& game);
    // Tells the actor of every on-screen spike the rectangle touches; the bike, the bubble and the
    // hero's shots break the spikes they touch.
    void CollidingWith(GameContext& game, Actor* actor, GameRect* rect);
    void Clear();
    // int32 count, then x and y (float32) of each spike in list order.
    bool SaveState(Plinth::File* file);

    const SpikeList& GetSpikes() const { return m_spikes; }

    // The run's one manager, made on first use (the first spike placed); DestroyLevelSpikes frees
    // it. FindLevelSpikes is null until then, so a level unloading after the actors' shutdown
    // makes no new one.
    static SpikeManager& GetLevelSpikes();
    static SpikeManager* FindLevelSpikes();
    static void DestroyLevelSpikes();

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture_china;
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture_egypt;
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture_trans;
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture_city;
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture_snow;
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture_nycity;

private:
    void RemoveNode(SpikeList::Node* node);

    SpikeList m_spikes;
    MemoryPool<SpikeList::Node>* m_nodePool = nullptr;
};
