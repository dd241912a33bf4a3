/*
 * Gives the pickups one place to reach level state, random numbers, sound, the hero and the sprite
 * batch, mostly by forwarding to ActorWorld, Player and MathHelper. The random helpers draw from
 * one shared generator, so an added or removed call shifts the numbers that later callers get.
 */
#include "game/run/actors/pickup_support.h"

#include "engine/render/display_manager.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_rect.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/player.h"
#include "game/run/level.h"

#include <cstring>

PickupRunRecord PickupRunRecord::current;
int32_t PickupRunRecord::nextHeartEmitter = 1;
int32_t PickupRunRecord::nextCoglingEmitter = 1;

// Hands out 1 to 9 in rotation and moves the caller's counter on: at 9 it returns 9 and leaves 1.
// A counter outside that range restarts at 1.
int32_t PickupRunRecord::TakeEmitterNumber(int32_t& counter)
{
    if (counter < 1 || counter > 9)
        counter = 1;
    const int32_t number = counter;
    counter = number >= 9 ? 1 : number + 1;
    return number;
}

namespace PickupSupport
{
Level* LevelOf(GameContext& game)
{
    return ActorWorld::LevelOf(game);
}

float ScrollOffset(GameContext& game)
{
    return ActorWorld::ScrollOffset(game);
}

float LevelSpeed(GameContext& game)
{
    return ActorWorld::LevelSpeed(game);
}

Vec DrawOffsets(GameContext& game)
{
    Vec offsets = ActorWorld::DrawOffsets(game);
    // Changes only the local copy, so the shift applies to this caller's drawing.
    if (Player::runRecord.transitionStarted)
        offsets.y += Player::runRecord.transitionOffset;
    return offsets;
}

int32_t HalfWidth()
{
    return ActorWorld::Whole::HalfWidth();
}

int32_t HalfHeight()
{
    return ActorWorld::Whole::HalfHeight();
}

int32_t Random31()
{
    return static_cast<int32_t>(MathHelper::mt.genrand_int31());
}

// Gives 0 to n - 1. For n below 1 it returns 0 without drawing a number, which also avoids a
// remainder by zero.
int32_t RandomMod(int32_t n)
{
    return n >= 1 ? Random31() % n : 0;
}

// A whole percentage from 0 to 99: a draw of 1073741824 gives 50. Double precision keeps the
// largest draw just under 100.
int32_t Roll()
{
    return static_cast<int32_t>(static_cast<double>(MathHelper::mt.genrand_int31()) * (100.0 / 2147483648.0));
}

// Both 0 and 1 are possible results.
float RandomReal()
{
    return static_cast<float>(MathHelper::mt.genrand_real1());
}

Plinth::PlinthSound* PlayEffect(GameContext& game, int effect, int maximum)
{
    return Player::PlayEffect(game, effect, maximum);
}

Player* HeroOf(GameContext& game)
{
    Actor* player = game.GetPlayer();
    // The type is checked before the downcast, since GetPlayer returns a plain Actor.
    if (player != nullptr && player->type == ActorPlayer)
        return static_cast<Player*>(player);
    return Player::GetCurrent();
}

void AddQuad(GameContext& game, int layer, const Plinth::SmartPtr<Plinth::Texture2D>& texture, const Vec& at,
             float width, float height, float u0, float u1, float v0, float v1, float rotation, Colour colour)
{
    // Without a batch or a texture the quad is silently dropped.
    Batch* batch = game.GetBatch();
    if (batch == nullptr || !texture)
        return;
    batch->Add(layer, texture, at, colour, width, height, u0, u1, v0, v1, rotation,
               Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}
} // namespace PickupSupport
