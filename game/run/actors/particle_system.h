#pragma once

// The game's sprite particles: textured quads moved by a few lines of physics and queued in the
// sprite batch. Particles, emitters' list nodes and the first emitter come from fixed pools made
// at start-up, so an effect allocates nothing per particle. Main thread only.

#include "engine/core/colour.h"
#include "engine/core/list.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/core/memory_pool.h"

#include <cstddef>
#include <cstdint>

class GameContext;
namespace Plinth
{
class Texture2D;
}

class Particle
{
public:
    // True when the particle is dead after this step.
    bool Update(GameContext& game);
    bool CollidingWithGround(GameContext& game);
    void SetTime(float fadeMs, float lifeMs);
    // One random number places both sizes in their ranges, so a large start also ends large.
    void ScaleSet(float startMin, float startMax, float endMin, float endMax);

    static bool HeapCreate();
    static void HeapDestroy();
    // Null when the pool is empty or not made.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;

    static constexpr uint64_t c_poolSize = 600;
    static MemoryPool<Particle> pool;

    _Vector2<float> position;
    _Vector2<float> direction;
    float sizeDelta = 0.0f;
    float startSize = 0.0f;
    float endSize = 0.0f;
    float speed = 0.0f;
    float acceleration = 0.0f;
    float gravity = 0.0f;
    float friction = 0.0f;
    float rotation = 0.0f;
    float rotationSpeed = 0.0f;
    Colour colour = Colour(0xFF000000u);
    float width = 0.0f;
    float height = 0.0f;
    float life = 0.0f;
    float fade = 0.0f;
    float fadeTime = 0.0f;
    float frameTimer = 0.0f;
    float frameTime = 0.0f;
    float frameCount = 0.0f;
    float frame = 0.0f;
    float wind = 0.0f;
    bool animated = false;
    bool groundCollision = false;
};

class ParticleEmitter
{
public:
    using ParticleList = Plinth::List<Particle*>;
    using Node = ParticleList::Node;
    static constexpr int32_t c_nodeCount = 128;

    ParticleEmitter();
    ParticleEmitter(const Plinth::SmartPtr<Plinth::Texture2D>& texture, const _Vector2<float>& position, float duration,
                    int32_t burstCount, float speed, float friction, float acceleration, float gravity,
                    bool withStorage);
    ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // Every field of the template, storage and texture excepted: the copy starts with none of
    // its own until CreateStorage, so it never shares the template's.
    void CopyFrom(const ParticleEmitter& from);
    void CreateStorage();
    // True when the emitter has finished: emission time spent and no live particle.
    bool Update(GameContext& game);
    // Spawns one particle; nothing when the particle pool is empty or all of this emitter's
    // nodes carry live particles (the particle then goes straight back).
    void Add();
    void Draw(GameContext& game);
    void Clear();
    void SetRotation(float minimum, float maximum);
    void ScaleSet(float startMin, float startMax, float endMin, float endMax);
    // Frames of w by h texels; a size below one texel, or larger than the texture, counts as the
    // whole texture in that direction.
    void SetFrameWidthHeight(float w, float h);
    void SetAnimWidthHeight() { SetFrameWidthHeight(frameWidth, frameHeight); }
    unsigned GetParticleCount() const { return particles != nullptr ? particles->GetCount() : 0; }

    static bool HeapCreate();
    static void HeapDestroy();
    // The pooled emitter when it is free, otherwise the general heap; null only when both fail.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;
    static MemoryPool<ParticleEmitter> pool;

    Plinth::SmartPtr<Plinth::Texture2D> texture;
    _Vector2<float> position;
    float remaining = 0.0f;
    float angle = 0.0f;
    float spread = 0.0f;
    float radiusMin = 0.0f;
    float radiusMax = 0.0f;
    float gravity = 0.0f;
    float speed = 0.0f;
    float friction = 0.0f;
    float acceleration = 0.0f;
    float emitTimer = 0.0f;
    float fadeTime = 0.0f;
    float lifeTime = 0.0f;
    float rotationSpeed = 0.0f;
    float wind = 0.0f;
    float frameU = 1.0f;
    float frameV = 1.0f;
    Colour colour = Colour(0xFF000000u);
    int32_t burstCount = 0;
    int32_t emitPerSecond = 0;
    int32_t framesAcross = 1;
    int32_t framesDown = 1;
    int32_t frameCountOverride = -1;
    bool burstPending = false;
    bool animated = false;
    bool groundCollision = false;
    bool screenSpace = false;
    bool looping = false;
    float startScaleMin = 0.0f;
    float startScaleMax = 0.0f;
    float endScaleMin = 0.0f;
    float endScaleMax = 0.0f;
    int32_t deadCount = 0;
    ParticleList* particles = nullptr;
    MemoryPool<Node>* nodePool = nullptr;
    Node* dead[c_nodeCount] = {};
    float frameWidth = 0.0f;
    float frameHeight = 0.0f;
};

// The owner of every live emitter. Its state is the table below; the game keeps one instance.
class ParticleManager
{
public:
    static constexpr uint32_t c_capacity = 64;

    // Registers the emitter and takes it over, unless it is registered already. With every entry
    // taken the emitter is deleted, so callers holding it must ask IsValid before touching it.
    static void Add(ParticleEmitter* emitter);
    static bool IsValid(const ParticleEmitter* emitter);
    static void Update(GameContext& game);
    static void Draw(GameContext& game);
    static void Clear();

    static uint32_t count;
    static ParticleEmitter* emitters[c_capacity];
};
