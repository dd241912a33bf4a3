/*
 * Keeps a level's spikes: adds them, drops them once they scroll off the left, draws them, tests
 * actors against them and writes out their positions. The manager lists them in nodes from its own
 * pool, while the spikes come from a shared pool with the heap as fallback. Update settles which
 * spikes are on screen, and drawing and collision both go by that flag. A collision only marks a
 * spike destroyed; a later Update takes it out of the list.
 */
#include "game/run/actors/spikes.h"

#include "engine/core/file.h"
#include "engine/render/display_manager.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/actors/player.h"
#include "game/run/level.h"

#include <cstring>
#include <new>

Plinth::SmartPtr<Plinth::Texture2D> SpikeManager::pTexture_china;
Plinth::SmartPtr<Plinth::Texture2D> SpikeManager::pTexture_egypt;
Plinth::SmartPtr<Plinth::Texture2D> SpikeManager::pTexture_trans;
Plinth::SmartPtr<Plinth::Texture2D> SpikeManager::pTexture_city;
Plinth::SmartPtr<Plinth::Texture2D> SpikeManager::pTexture_snow;
Plinth::SmartPtr<Plinth::Texture2D> SpikeManager::pTexture_nycity;
// SetDestroyed calls the effect through this pointer, so another can stand in; null means no
// effect.
void (*Spike::s_breakEffect)(GameContext&, const Plinth::SmartPtr<Plinth::Texture2D>&,
                             const _Vector2<float>&) = &Spike::MakeBreakPuff;

void Spike::MakeBreakPuff(GameContext&, const Plinth::SmartPtr<Plinth::Texture2D>& texture, const _Vector2<float>& at)
{
    if (ParticleEmitter* puff = ParticleTemplates_Create(texture, PARTICLE_PUFF, at))
        ParticleManager::Add(puff);
}

namespace
{
// The pool keeps raw storage rather than live spikes, so a spike handed out is constructed once
// and destroyed once, whichever way it came.
struct alignas(Spike) SpikeStorage
{
    unsigned char bytes[sizeof(Spike)];
};
MemoryPool<SpikeStorage> s_spikePool;
SpikeManager* s_levelSpikes = nullptr;

constexpr int c_spikesDrawLayer = 6;
constexpr int c_typeProjectile = 26;
constexpr int c_typeHomingMissile = 30;
constexpr int c_weaponBike = 5;

using ActorWorld::LevelOf;
using ActorWorld::ScrollOffset;

// Indexed by environment number, so this table and the paths below must keep the same order: entry
// 1 loads egypt_spikes.tex into pTexture_egypt.
Plinth::SmartPtr<Plinth::Texture2D>* const c_textures[SpikeManager::c_environmentCount] = {
    &SpikeManager::pTexture_china, &SpikeManager::pTexture_egypt, &SpikeManager::pTexture_trans,
    &SpikeManager::pTexture_city,  &SpikeManager::pTexture_snow,  &SpikeManager::pTexture_nycity,
};
const char* const c_texturePaths[SpikeManager::c_environmentCount] = {
    "textures/china_spikes.tex", "textures/egypt_spikes.tex", "textures/trans_spikes.tex",
    "textures/city_spikes.tex",  "textures/snow_spikes.tex",  "textures/nycity_spikes.tex",
};
} // namespace

Spike::Spike(Plinth::SmartPtr<Plinth::Texture2D> spikeTexture, const _Vector2<float>& at)
    : texture(spikeTexture), position(at)
{
}

// Returns true when the spike should leave the list. With a half width of 240 the edge is 304: at
// -305 the spike is done with, at 305 it is only hidden and waits to be scrolled in.
bool Spike::Update(GameContext& game)
{
    const float sx = position.x + ScrollOffset(game);
    const float edge = static_cast<float>(ActorWorld::Whole::HalfWidth() + 64);
    onScreen = sx >= -edge && sx <= edge;
    return sx < -edge || destroyed;
}

void Spike::Draw(GameContext& game)
{
    Batch* batch = game.GetBatch();
    if (!texture || batch == nullptr)
        return;
    const Level* level = LevelOf(game);
    const _Vector2<float> offsets = level != nullptr ? level->GetAllOffsets() : _Vector2<float>(0.0f, 0.0f);
    const _Vector2<float> at(position.x + offsets.x, position.y + offsets.y);
    batch->Add(c_spikesDrawLayer, texture, at, Colour::White, 32.0f, 32.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f,
               Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}

GameRect Spike::GetColisionRect()
{
    // Without a game the rectangle is computed as though the level had not scrolled.
    GameContext* game = GameContext::GetInstance();
    const float scroll = game != nullptr ? ScrollOffset(*game) : 0.0f;
    const int x = static_cast<int>(position.x + scroll - 11.0f) + ActorWorld::Whole::HalfWidth();
    const int y = static_cast<int>(13.0f - position.y) + ActorWorld::Whole::HalfHeight();
    // The box is 24 wide and 12 high. A spike at level 0, 0 with no scroll spans HalfWidth to
    // HalfWidth + 24 across and HalfHeight + 9 to HalfHeight + 21 down.
    collisionRect.Set(y - 4, x + 11, y + 8, x + 35);
    return collisionRect;
}

bool Spike::IsColliding(GameContext&, GameRect* rect)
{
    if (rect == nullptr)
        return false;
    GetColisionRect();
    return collisionRect.Intersect(*rect);
}

void Spike::SetDestroyed(GameContext& game)
{
    destroyed = true;
    if (s_breakEffect != nullptr)
        s_breakEffect(game, texture, position);
    GameSound* sound = game.GetGameSound();
    // Spikes broken while the sound still plays do not start it again.
    if (sound != nullptr && !sound->IsPlaying(SpikeManager::c_spikeBreakEffect))
        sound->PlayEffect(SpikeManager::c_spikeBreakEffect, 0);
}

// Being noexcept with a nothrow fallback, a failed `new Spike` yields null without running the
// constructor, which Add relies on. A larger derived class, or a pool with nothing to give, goes
// to the heap.
void* Spike::operator new(std::size_t size) noexcept
{
    if (size <= sizeof(SpikeStorage))
    {
        if (SpikeStorage* storage = s_spikePool.Take())
            return storage;
    }
    return ::operator new(size, std::nothrow);
}

void Spike::operator delete(void* memory) noexcept
{
    if (memory == nullptr)
        return;
    // A refusal from the pool is taken to mean the memory came from the heap.
    if (!s_spikePool.Give(static_cast<SpikeStorage*>(memory)))
        ::operator delete(memory);
}

void Spike::HeapCreate()
{
    s_spikePool.Create("Spike pool", c_poolSize);
}

void Spike::HeapDestroy()
{
    s_spikePool.Destroy();
}

std::size_t Spike::PoolFreeCount()
{
    return static_cast<std::size_t>(s_spikePool.GetFreeCount());
}

SpikeManager::SpikeManager()
{
    m_nodePool = new (std::nothrow) MemoryPool<SpikeList::Node>();
    // Without a node pool the manager stays empty, since Add returns early.
    if (m_nodePool != nullptr && !m_nodePool->Create("-", c_nodeCount))
    {
        delete m_nodePool;
        m_nodePool = nullptr;
    }
}

SpikeManager::~SpikeManager()
{
    // Clear hands the nodes back to the pool, so it has to come before the pool is deleted.
    Clear();
    UnloadContent();
    delete m_nodePool;
}

void SpikeManager::LoadContent()
{
    for (int i = 0; i < c_environmentCount; ++i)
        *c_textures[i] = LoadTexture2D(c_texturePaths[i]);
}

void SpikeManager::UnloadContent()
{
    for (Plinth::SmartPtr<Plinth::Texture2D>* texture : c_textures)
        *texture = Plinth::SmartPtr<Plinth::Texture2D>();
}

Plinth::SmartPtr<Plinth::Texture2D> SpikeManager::TextureFor(int environment)
{
    if (environment < 0 || environment >= c_environmentCount)
        return Plinth::SmartPtr<Plinth::Texture2D>();
    return *c_textures[environment];
}

// A spike that cannot be placed is dropped silently: unknown environment, no node or no memory. If
// the texture is not loaded the spike is still added, and collides but draws nothing.
void SpikeManager::Add(const _Vector2<float>& at, int environment)
{
    if (environment < 0 || environment >= c_environmentCount || m_nodePool == nullptr)
        return;
    SpikeList::Node* node = m_nodePool->Take();
    if (node == nullptr)
        return;
    Spike* spike = new Spike(TextureFor(environment), at);
    if (spike == nullptr)
    {
        m_nodePool->Give(node);
        return;
    }
    node->value = spike;
    m_spikes.AddTail(node);
}

// The spike is read and the node unlinked before the node goes back to the pool; after that the
// caller must not follow the node's links.
void SpikeManager::RemoveNode(SpikeList::Node* node)
{
    Spike* spike = node->value;
    m_spikes.RemoveNode(node);
    node->value = nullptr;
    if (m_nodePool != nullptr)
        m_nodePool->Give(node);
    delete spike;
}

// Removal waits until the walk is over, as it would cut the link the loop follows. One spike goes
// per call: if the first and third both ask, the third goes now and the first asks again next
// time.
void SpikeManager::Update(GameContext& game)
{
    SpikeList::Node* leaving = nullptr;
    for (SpikeList::Node* node = m_spikes.GetHead(); node != nullptr; node = node->next)
    {
        if (node->value->Update(game))
            leaving = node;
    }
    if (leaving != nullptr)
        RemoveNode(leaving);
}

void SpikeManager::Draw(GameContext& game)
{
    for (SpikeList::Node* node = m_spikes.GetHead(); node != nullptr; node = node->next)
    {
        if (node->value->onScreen)
            node->value->Draw(game);
    }
}

// The actor gets one response for each on-screen spike it touches, including one already destroyed
// but still listed; a null rect touches none.
void SpikeManager::CollidingWith(GameContext& game, Actor* actor, GameRect* rect)
{
    if (actor == nullptr)
        return;
    for (SpikeList::Node* node = m_spikes.GetHead(); node != nullptr; node = node->next)
    {
        Spike* spike = node->value;
        if (!spike->onScreen || !spike->IsColliding(game, rect))
            continue;
        actor->CollisionResponse(game, nullptr);
        // The type is read after the response, so a response must leave the actor alive.
        bool breaks = actor->type == c_typeProjectile || actor->type == c_typeHomingMissile;
        if (actor == game.GetPlayer() && actor->type == ActorPlayer)
        {
            const Player* hero = static_cast<const Player*>(actor);
            breaks = hero->weapon.type == c_weaponBike || hero->HasIncredibubble();
        }
        if (breaks && !spike->destroyed)
            spike->SetDestroyed(game);
    }
}

void SpikeManager::Clear()
{
    while (SpikeList::Node* node = m_spikes.GetHead())
        RemoveNode(node);
}

// Writes the count, then x and y of each spike in list order, as four little-endian bytes apiece:
// two spikes take 4 + 2 * 8 = 20 bytes. Neither the texture nor the destroyed flag is written. On
// a failed write the earlier fields have already gone out.
bool SpikeManager::SaveState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    auto put = [file](uint32_t bits)
    {
        const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                  static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
        return file->Write(bytes, 4);
    };
    auto putFloat = [&put](float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return put(bits);
    };
    if (!put(m_spikes.GetCount()))
        return false;
    for (SpikeList::Node* node = m_spikes.GetHead(); node != nullptr; node = node->next)
    {
        if (!putFloat(node->value->position.x) || !putFloat(node->value->position.y))
            return false;
    }
    return true;
}

SpikeManager& SpikeManager::GetLevelSpikes()
{
    if (s_levelSpikes == nullptr)
        s_levelSpikes = new SpikeManager();
    return *s_levelSpikes;
}

// Null until GetLevelSpikes has made the manager; asking here does not create one.
SpikeManager* SpikeManager::FindLevelSpikes()
{
    return s_levelSpikes;
}

// Deleting the manager sends its spikes through Spike::operator delete, so this belongs before
// HeapDestroy. A later GetLevelSpikes starts with an empty manager.
void SpikeManager::DestroyLevelSpikes()
{
    delete s_levelSpikes;
    s_levelSpikes = nullptr;
}
