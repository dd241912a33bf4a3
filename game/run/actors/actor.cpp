/*
 * Gives actors their default behaviour and the heap they are allocated from. A class that
 * overrides nothing here ignores collisions, has an empty rectangle and saves no state. Allocation
 * and release share the static heap pointer, so HeapCreate must come before the first actor and
 * HeapDestroy after the last.
 */
#include "game/run/actors/actor.h"

#include "engine/core/linked_heap.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"

LinkedHeap* Actor::heap = nullptr;

Actor::Actor(int32_t actorType) : type(actorType), position(_Vector2<float>::Zero) {}

Actor::~Actor() = default;

_Vector2<float> Actor::GetPosition() const
{
    return position;
}

float Actor::GetPlacementSize(int) const
{
    return 0.0f;
}

void Actor::CollisionResponse(GameContext&, Actor*) {}

void Actor::CollisionResponseSpecial(GameContext&, Actor*) {}

bool Actor::IsCollidingSpecial(GameContext&, GameRect*)
{
    return false;
}

void Actor::CollisionResponseRect(GameContext&, Actor*, int) {}

bool Actor::IsColliding(GameContext&, GameRect*)
{
    return false;
}

bool Actor::SaveState(Plinth::File*)
{
    // Success, so that a class with nothing to save does not look like a failed write.
    return true;
}

bool Actor::LoadState(Plinth::File*)
{
    return true;
}

GameRect Actor::GetCollisionRect()
{
    return GameRect();
}

namespace
{
// ARGB of the debug overlay by actor type.
uint32_t CollisionColour(int type)
{
    if (type == ActorPlayer)
        return 0x6400FF00u;
    // Types 2 to 11: the monsters and the bird, but not the butterfly, 12.
    if (type >= ActorPoisonCloud && type <= ActorBird)
        return 0x64FF0000u;
    if (type == ActorProjectile || type == ActorComboBlade)
        return 0x64FF6400u;
    if (type == ActorCoin)
        return 0x64FFD500u;
    return 0xFF000000u;
}
} // namespace

void Actor::DrawCollisions(GameContext& game)
{
    Batch* batch = game.GetBatch();
    if (batch == nullptr)
        return;
    const GameRect rect = GetCollisionRect();
    const Plinth::SmartPtr<Plinth::Texture2D> white = LoadTexture2D("textures/white.tex");
    // Turns a position measured from the top left, y down, into one measured from the centre, y
    // up. In a 480 by 320 window (100, 40) becomes (-140, 120).
    const _Vector2<float> centre(rect.centreX - g_logicalWindowSize.width * 0.5f,
                                 g_logicalWindowSize.height * 0.5f - rect.centreY);
    batch->Add(14, white, centre, Colour(CollisionColour(type)), static_cast<float>(rect.width),
               static_cast<float>(rect.height), 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, Plinth::DisplayManager::BLEND_SRC_ALPHA,
               Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}

// The heap's payloads follow 32-byte headers in a block list whose sizes are multiples of the request
// sizes, so requests rounded to 8 keep every actor pointer-aligned.
void* Actor::operator new(std::size_t size) noexcept
{
    // The size limit keeps the addition of 7 below from wrapping round in 32 bits.
    if (heap == nullptr || size > UINT32_MAX - 8)
        return nullptr;
    // Rounds up: 20 becomes 24, and 24 stays 24.
    const uint32_t rounded = (static_cast<uint32_t>(size) + 7u) & ~7u;
    return heap->Allocate(rounded);
}

void Actor::operator delete(void* memory) noexcept
{
    if (memory != nullptr && heap != nullptr)
        heap->Release(memory);
}

void Actor::HeapCreate(uint32_t byteCount)
{
    delete heap;
    heap = new LinkedHeap(byteCount & ~7u);
}

void Actor::HeapDestroy()
{
    delete heap;
    // Makes a later new answer null instead of using the deleted heap.
    heap = nullptr;
}
