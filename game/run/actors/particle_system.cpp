/*
 * Moves and draws short-lived textured quads. ParticleManager steps the emitters in its table;
 * each spawns particles while its time lasts, steps its live ones and frees the dead, and is
 * deleted once its time is spent and its list is empty. Drawing walks the same lists and queues
 * one quad per particle in the batch. Particles come from one pool shared by all emitters, while
 * list nodes come from a pool each emitter holds with its list. Storage and memory of deleted
 * emitters go to static spare stacks for reuse, so both HeapCreate calls belong before the first
 * effect.
 */
#include "game/run/actors/particle_system.h"

#include "engine/render/display_manager.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_rect.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_world.h"
#include "game/run/level.h"

#include <cmath>
#include <new>

MemoryPool<Particle> Particle::pool;
MemoryPool<ParticleEmitter> ParticleEmitter::pool;
uint32_t ParticleManager::count = 0;
ParticleEmitter* ParticleManager::emitters[ParticleManager::c_capacity] = {};

namespace
{
constexpr float c_degreesToRadians = 0.017453292f;
// Sizes run from the start size at this much remaining life to the end size at none.
constexpr float c_sizeScaleMs = 800.0f;
constexpr int c_particleSystemDrawLayer = 1;

using ActorWorld::LevelOf;

float Random01()
{
    return static_cast<float>(MathHelper::mt.genrand_real1());
}

// Swaps only the top byte of the packed colour: 0xFF102030 with alpha 127 becomes 0x7F102030.
Colour WithAlpha(Colour colour, uint32_t alpha)
{
    return Colour((colour.PlatformColour() & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24));
}

// A frame count from a texture extent and a frame extent, at least one so frameU and frameV stay
// finite whatever the tuning says.
int32_t FramesIn(unsigned extent, float frame)
{
    // Written as a negation so that NaN also ends here. The upper limit is the largest float below
    // 2^31, which keeps the cast to int32_t defined. The fraction is dropped, so a 100 texel
    // extent with 30.9 texel frames gives 100 / 30 = 3.
    if (!(frame >= 1.0f) || frame > 2147483520.0f)
        return 1;
    const unsigned frames = extent / static_cast<unsigned>(static_cast<int32_t>(frame));
    return frames >= 1 ? static_cast<int32_t>(frames) : 1;
}
} // namespace

// Particle

bool Particle::HeapCreate()
{
    return pool.Create("Particle pool", c_poolSize);
}

void Particle::HeapDestroy()
{
    pool.Destroy();
}

// Being noexcept, a null from here makes the new expression yield null without running the
// constructor, which is what lets ParticleEmitter::Add test its result.
void* Particle::operator new(std::size_t) noexcept
{
    return pool.Take();
}

void Particle::operator delete(void* object) noexcept
{
    pool.Give(static_cast<Particle*>(object));
}

// fade counts down while fadeTime keeps the full length, the divisor that turns the remaining fade
// into an alpha.
void Particle::SetTime(float fadeMs, float lifeMs)
{
    fade = fadeMs;
    fadeTime = fadeMs;
    life = lifeMs;
}

void Particle::ScaleSet(float startMin, float startMax, float endMin, float endMax)
{
    const float r = Random01();
    startSize = startMin + (startMax - startMin) * r;
    endSize = endMin + (endMax - endMin) * r;
}

// Spends life first and fade after it, then sets the size from the remaining life and moves the
// particle. Ground is tested last, against the new position and size.
bool Particle::Update(GameContext& game)
{
    const float dt = game.m_fixedStep;
    const float ms = dt * 1000.0f;
    life -= ms;
    float sizeLife = life;
    // Fading begins in the very step that uses up the life. Life is pinned at zero so the size
    // stays at its end value. With no fade the block is skipped and the particle dies in this
    // step.
    if (life <= 0.0f && fade > 0.0f)
    {
        life = 0.0f;
        fade = std::fmax(0.0f, fade - ms);
        // fadeTime cannot be zero here, since SetTime gives both the same value and fade was above
        // zero. With 375 of 500 ms left the alpha is 191.25, cut to 191.
        const float alpha = 255.0f / fadeTime * fade;
        colour = WithAlpha(colour, alpha > 0.0f ? static_cast<uint32_t>(alpha) : 0u);
        sizeLife = 0.0f;
    }
    // Added once per update and not scaled by the step, as is friction below, so both depend on
    // the update rate.
    rotation += rotationSpeed;
    if (animated)
    {
        frameTimer -= ms;
        // At most one frame passes per update, and the overshoot is dropped when the timer is
        // refilled. Four frames run 0, 1, 2, 3 and back to 0.
        if (frameTimer < 0.0f)
        {
            frameTimer = frameTime;
            frame += 1.0f;
            if (frame >= frameCount)
                frame = 0.0f;
        }
    }
    // From 10 to 20 with 400 ms left, sizeDelta is 10 / 800 * 400 = 5 and the size 15. The line is
    // not clamped: with more than 800 ms left it runs on past the start size, so differing sizes
    // suit short lives.
    sizeDelta = (endSize - startSize) / c_sizeScaleMs * sizeLife;
    width = height = endSize - sizeDelta;
    // The order matters: acceleration counts in this step's move, friction only from the next.
    // Speed 100 with acceleration 40 over 0.1 s moves 10.4 units, and friction 0.5 then leaves 52.
    speed += acceleration * dt;
    position.x += direction.x * speed * dt;
    position.y += direction.y * speed * dt;
    // Gravity is a constant downward drift, not an acceleration: it never enters speed, so
    // friction does not touch it. Wind acts the same way along x.
    position.y -= gravity * dt;
    position.x += wind * dt;
    speed *= friction;
    if (groundCollision && CollidingWithGround(game))
    {
        // A hit lifts the particle far up and turns it upward but leaves its life alone, so it
        // holds its node and pool slot until its own clock runs out.
        direction.y = 10.0f;
        position.y += 1100.0f;
    }
    return life < 0.0001f && fade < 0.1f;
}

bool Particle::CollidingWithGround(GameContext& game)
{
    Level* level = LevelOf(game);
    if (level == nullptr)
        return false;
    // Moves x from an origin at the window's centre to one at its left edge: in a 480 wide window
    // without scroll, a particle 8 wide at x = 0 covers 236 to 244.
    const int left = static_cast<int>(position.x + level->GetScrollPosition().x - width / 2.0f +
                                      g_logicalWindowSize.width / 2.0f);
    const int right = static_cast<int>(static_cast<float>(left) + width);
    const int top = static_cast<int>(g_logicalWindowSize.height / 2.0f - (position.y - height / 2.0f));
    const int bottom = static_cast<int>(static_cast<float>(top) + height);
    // GameRect is given the vertical edge first in each pair: top, left, bottom, right.
    GameRect rect(top, left, bottom, right);
    return level->CollidedWithChunk(game, rect, nullptr, nullptr);
}

// ParticleEmitter

ParticleEmitter::ParticleEmitter() = default;

// The duration serves twice, as the emitter's own time and as the default life of its particles;
// callers wanting another life set lifeTime afterwards. Without storage, Add and Draw do nothing
// until CreateStorage has run.
ParticleEmitter::ParticleEmitter(const Plinth::SmartPtr<Plinth::Texture2D>& texture_, const _Vector2<float>& position_,
                                 float duration, int32_t burstCount_, float speed_, float friction_,
                                 float acceleration_, float gravity_, bool withStorage)
    : texture(texture_), position(position_), remaining(duration), gravity(gravity_), speed(speed_),
      friction(friction_), acceleration(acceleration_), lifeTime(duration), colour(Colour::White),
      burstCount(burstCount_), burstPending(burstCount_ > 0)
{
    if (withStorage)
        CreateStorage();
}

ParticleEmitter::~ParticleEmitter()
{
    Clear();
    texture.Clear();
}

namespace
{
// Emitters come and go all through a run (a newspaper's flutter, a spike's puff): the blocks and
// the particle storage of those gone wait here for the next, and a few of each are made with the
// pools, so a frame that starts an emitter takes nothing from the heap.
constexpr size_t c_spareEmitters = 32;

// A list and the pool its nodes come from, kept as a pair because neither is of use to an emitter
// alone.
struct EmitterStorage
{
    ParticleEmitter::ParticleList* particles = nullptr;
    MemoryPool<ParticleEmitter::Node>* nodes = nullptr;
};

// Both arrays are stacks: the entries below their count are the spares, and the last one in is the
// first out.
EmitterStorage s_spareStorage[c_spareEmitters];
size_t s_spareStorageCount = 0;
void* s_spareBlocks[c_spareEmitters];
size_t s_spareBlockCount = 0;

void FreeStorage(EmitterStorage storage)
{
    delete storage.particles;
    delete storage.nodes;
}
} // namespace

// Failing to make a spare only shortens the reserve; the result reports the pool alone. The loops
// start at the current counts, so a repeated call tops the stacks up.
bool ParticleEmitter::HeapCreate()
{
    while (s_spareBlockCount < c_spareEmitters)
    {
        void* block = ::operator new(sizeof(ParticleEmitter), std::nothrow);
        if (block == nullptr)
            break;
        s_spareBlocks[s_spareBlockCount++] = block;
    }
    while (s_spareStorageCount < c_spareEmitters)
    {
        EmitterStorage storage;
        storage.particles = new (std::nothrow) ParticleList();
        storage.nodes = new (std::nothrow) MemoryPool<Node>();
        if (storage.particles == nullptr || storage.nodes == nullptr || !storage.nodes->Create("-", c_nodeCount))
        {
            FreeStorage(storage);
            break;
        }
        s_spareStorage[s_spareStorageCount++] = storage;
    }
    return pool.Create("Emitter pool", 1);
}

// Delete all emitters first: one deleted later could put its block and storage back on the stacks
// after they were emptied. Spare blocks are raw memory whose destructors have already run or which
// never held an emitter, so they are released without one.
void ParticleEmitter::HeapDestroy()
{
    pool.Destroy();
    while (s_spareBlockCount > 0)
        ::operator delete(s_spareBlocks[--s_spareBlockCount]);
    while (s_spareStorageCount > 0)
        FreeStorage(s_spareStorage[--s_spareStorageCount]);
}

void* ParticleEmitter::operator new(std::size_t size) noexcept
{
    if (ParticleEmitter* pooled = pool.Take())
        return pooled;
    if (size == sizeof(ParticleEmitter) && s_spareBlockCount > 0)
        return s_spareBlocks[--s_spareBlockCount];
    return ::operator new(size, std::nothrow);
}

// The destructor has already run, so only the address is used. A block from outside the pool is
// kept as a spare while there is room.
void ParticleEmitter::operator delete(void* object) noexcept
{
    auto* emitter = static_cast<ParticleEmitter*>(object);
    if (pool.Contains(emitter))
        pool.Give(emitter);
    else if (object != nullptr && s_spareBlockCount < c_spareEmitters)
        s_spareBlocks[s_spareBlockCount++] = object;
    else
        ::operator delete(object);
}

void ParticleEmitter::CopyFrom(const ParticleEmitter& from)
{
    // Copying onto itself must stop here, or Clear would throw away its own particles and texture.
    if (&from == this)
        return;
    Clear();
    texture.Clear();
    position = from.position;
    remaining = from.remaining;
    angle = from.angle;
    spread = from.spread;
    radiusMin = from.radiusMin;
    radiusMax = from.radiusMax;
    gravity = from.gravity;
    speed = from.speed;
    friction = from.friction;
    acceleration = from.acceleration;
    emitTimer = from.emitTimer;
    fadeTime = from.fadeTime;
    lifeTime = from.lifeTime;
    rotationSpeed = from.rotationSpeed;
    wind = from.wind;
    frameU = from.frameU;
    frameV = from.frameV;
    colour = from.colour;
    burstCount = from.burstCount;
    emitPerSecond = from.emitPerSecond;
    framesAcross = from.framesAcross;
    framesDown = from.framesDown;
    frameCountOverride = from.frameCountOverride;
    // A template that was never updated still has its burst pending, so each copy gets a burst of
    // its own.
    burstPending = from.burstPending;
    animated = from.animated;
    groundCollision = from.groundCollision;
    screenSpace = from.screenSpace;
    looping = from.looping;
    startScaleMin = from.startScaleMin;
    startScaleMax = from.startScaleMax;
    endScaleMin = from.endScaleMin;
    endScaleMax = from.endScaleMax;
    deadCount = 0;
    frameWidth = from.frameWidth;
    frameHeight = from.frameHeight;
}

// Drops any particles and storage already held, so a second call starts empty and leaks nothing.
// On failure the emitter ends with no storage at all, never with half of it.
void ParticleEmitter::CreateStorage()
{
    Clear();
    if (s_spareStorageCount > 0)
    {
        const EmitterStorage storage = s_spareStorage[--s_spareStorageCount];
        particles = storage.particles;
        nodePool = storage.nodes;
        // As Create leaves it: every node free, in array order.
        nodePool->Reset();
        return;
    }
    particles = new (std::nothrow) ParticleList();
    nodePool = new (std::nothrow) MemoryPool<Node>();
    if (particles == nullptr || nodePool == nullptr || !nodePool->Create("-", c_nodeCount))
        Clear();
}

// The particles go back to the shared pool one by one, but the nodes are left marked as taken;
// CreateStorage resets the node pool when the pair is reused.
void ParticleEmitter::Clear()
{
    if (particles != nullptr)
    {
        // Only the particle is deleted, not the node, so reading next afterwards is valid.
        for (Node* node = particles->GetHead(); node != nullptr; node = node->next)
            delete node->value;
        particles->Clear();
    }
    // Only a complete pair with a full-sized node pool may become a spare, since CreateStorage
    // hands spares out unchecked.
    if (particles != nullptr && nodePool != nullptr && nodePool->GetCapacity() == c_nodeCount &&
        s_spareStorageCount < c_spareEmitters)
        s_spareStorage[s_spareStorageCount++] = {particles, nodePool};
    else
    {
        delete particles;
        delete nodePool;
    }
    particles = nullptr;
    nodePool = nullptr;
    deadCount = 0;
}

// Draws one value for the emitter, so all its particles turn at the same speed until this is
// called again.
void ParticleEmitter::SetRotation(float minimum, float maximum)
{
    rotationSpeed = minimum + (maximum - minimum) * Random01();
}

void ParticleEmitter::ScaleSet(float startMin, float startMax, float endMin, float endMax)
{
    startScaleMin = startMin;
    startScaleMax = startMax;
    endScaleMin = endMin;
    endScaleMax = endMax;
}

void ParticleEmitter::SetFrameWidthHeight(float w, float h)
{
    const unsigned textureWidth = static_cast<unsigned>(TextureWidthInUnits(texture));
    const unsigned textureHeight = static_cast<unsigned>(TextureHeightInUnits(texture));
    framesAcross = FramesIn(textureWidth, w);
    framesDown = FramesIn(textureHeight, h);
    frameU = 1.0f / static_cast<float>(framesAcross);
    frameV = 1.0f / static_cast<float>(framesDown);
}

// Takes a node, then a particle, and fills it from the emitter's current fields, so later changes
// to the emitter affect only later particles.
void ParticleEmitter::Add()
{
    if (particles == nullptr || nodePool == nullptr || Particle::pool.GetFreeCount() == 0)
        return;
    Node* node = nodePool->Take();
    if (node == nullptr)
        return;
    Particle* particle = new Particle();
    if (particle == nullptr)
    {
        // Without this the node would be neither in the list nor free, and the emitter could hold
        // one particle fewer.
        nodePool->Give(node);
        return;
    }
    particle->colour = colour;
    particle->position = position;
    particle->speed = speed;
    particle->acceleration = acceleration;
    particle->gravity = gravity;
    particle->friction = friction;
    particle->rotationSpeed = rotationSpeed;
    particle->wind = wind;
    particle->animated = animated;
    particle->groundCollision = groundCollision;
    if (animated)
    {
        particle->frameTimer = particle->frameTime = 100.0f;
        particle->frame = 0.0f;
        // An override of zero or more wins over the texture's count. Only frames across are
        // counted because Draw uses the first row alone.
        particle->frameCount = static_cast<float>(frameCountOverride >= 0 ? frameCountOverride : framesAcross);
    }
    particle->SetTime(fadeTime, lifeTime);
    particle->ScaleSet(startScaleMin, startScaleMax, endScaleMin, endScaleMax);

    const float r1 = Random01();
    // p runs from 0 to 99: the 51 values up to 50 keep the deviation positive, the other 49 turn
    // it to the opposite side.
    const int p = static_cast<int>(static_cast<double>(MathHelper::mt.genrand_int31()) * (1.0 / 2147483648.0) * 100.0);
    float deviation = r1 * spread;
    if (p >= 51)
        deviation = -deviation;
    // With angle 350 and a deviation of 20 this particle leaves at 370 degrees, the same direction
    // as 10, and the base becomes -10.
    const float emission = angle + deviation;
    // The wrap moves the base angle for later particles; this one keeps the unwrapped value.
    if (emission > 360.0f)
        angle -= 360.0f;
    else if (emission < 0.0f)
        angle += 360.0f;
    particle->direction = _Vector2<float>(std::cos(emission * c_degreesToRadians), std::sin(emission * c_degreesToRadians));

    // Starts the particle away from the emitter along its own direction. The absolute difference
    // means the distance never falls below radiusMin, even with the bounds swapped: 30 and 10 give
    // 30 to 50.
    const float d = radiusMin + std::fabs(radiusMax - radiusMin) * Random01();
    particle->position.x += particle->direction.x * d;
    particle->position.y += particle->direction.y * d;

    node->value = particle;
    particles->AddTail(node);
}

// Emission comes before the particles are stepped, so a new particle already loses one step of
// life in the update that spawns it.
bool ParticleEmitter::Update(GameContext& game)
{
    const float ms = game.m_fixedStep * 1000.0f;
    // A looping emitter keeps its remaining time, so with time left it never reports itself
    // finished and must be deleted or cleared by others.
    if (!looping)
        remaining -= ms;
    if (remaining > 0.0f)
    {
        if (burstPending)
        {
            burstPending = false;
            for (int32_t i = 0; i < burstCount; ++i)
                Add();
        }
        if (emitPerSecond >= 1)
        {
            emitTimer -= ms;
            if (emitTimer < 0.0f)
            {
                // The timer starts at zero, so the first update emits. The overshoot is dropped:
                // at 4 per second the interval is 250 ms, and steps of 100 ms emit on every third
                // update.
                emitTimer = 1000.0f / static_cast<float>(emitPerSecond);
                Add();
            }
        }
    }
    if (particles != nullptr)
    {
        for (Node* node = particles->GetHead(); node != nullptr; node = node->next)
        {
            // Dead nodes are only noted here, since unlinking them would upset the walk. Update is
            // called before the count is tested, so each particle is stepped even when the table
            // is full; a dead one that finds no room is tried again next update.
            if (node->value->Update(game) && deadCount < c_nodeCount - 1)
                dead[deadCount++] = node;
        }
        for (int32_t i = 0; i < deadCount; ++i)
        {
            delete dead[i]->value;
            particles->RemoveNode(dead[i]);
            nodePool->Give(dead[i]);
        }
    }
    deadCount = 0;
    // Both comparisons are needed: at exactly zero nothing more is emitted, but the emitter
    // finishes only on a later update.
    return remaining < 0.0f && (particles == nullptr || particles->IsEmpty());
}

void ParticleEmitter::Draw(GameContext& game)
{
    Batch* batch = game.GetBatch();
    if (batch == nullptr || particles == nullptr || !texture)
        return;
    _Vector2<float> offset(0.0f, 0.0f);
    if (!screenSpace)
    {
        if (Level* level = LevelOf(game))
            offset = level->GetAllOffsets();
    }
    for (Node* node = particles->GetHead(); node != nullptr; node = node->next)
    {
        const Particle& particle = *node->value;
        const _Vector2<float> at(particle.position.x + offset.x - 0.5f, particle.position.y + offset.y - 0.5f);
        float uFrom = 0.0f;
        float uTo = 1.0f;
        float vTo = 1.0f;
        float drawWidth = particle.width;
        if (particle.animated)
        {
            // Frame 2 of 4 covers u from 0.5 to 0.75, in the top row.
            uFrom = particle.frame * frameU;
            uTo = uFrom + frameU;
            vTo = frameV;
            // A negative width flips the quad, so strips are expected to face left. Still
            // particles are never flipped.
            if (particle.direction.x > 0.0f)
                drawWidth = -drawWidth;
        }
        batch->Add(c_particleSystemDrawLayer, texture, at, particle.colour, drawWidth, particle.height, uFrom, uTo, 0.0f, vTo,
                   particle.rotation, Plinth::DisplayManager::BLEND_SRC_ALPHA,
                   Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
    }
}

// ParticleManager

void ParticleManager::Add(ParticleEmitter* emitter)
{
    // A second entry for the same emitter would have it stepped twice a frame and deleted twice.
    if (emitter == nullptr || IsValid(emitter))
        return;
    if (count >= c_capacity)
    {
        delete emitter;
        return;
    }
    emitters[count++] = emitter;
}

// Compares addresses and never reads through the pointer, so it can be asked about an emitter that
// was already deleted.
bool ParticleManager::IsValid(const ParticleEmitter* emitter)
{
    if (emitter == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (emitters[i] == emitter)
            return true;
    }
    return false;
}

void ParticleManager::Update(GameContext& game)
{
    uint32_t i = 0;
    while (i < count)
    {
        ParticleEmitter* emitter = emitters[i];
        if (emitter == nullptr)
        {
            ++i;
            continue;
        }
        if (!emitter->Update(game))
        {
            ++i;
            continue;
        }
        // The last entry moves into the gap and i stays put, so the moved emitter is stepped in
        // this same pass. The table is in order before the delete runs. Drawing order among
        // emitters can change here.
        emitters[i] = emitters[count - 1];
        emitters[count - 1] = nullptr;
        --count;
        delete emitter;
    }
}

void ParticleManager::Draw(GameContext& game)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (emitters[i] != nullptr)
            emitters[i]->Draw(game);
    }
}

void ParticleManager::Clear()
{
    for (uint32_t i = 0; i < count; ++i)
    {
        delete emitters[i];
        emitters[i] = nullptr;
    }
    count = 0;
}
