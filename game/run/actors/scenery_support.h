#pragma once

// What the run's scenery (ambient creatures and ground props) shares: where a level-placed actor
// stands against the screen, where it is drawn, and the one quad each of its pictures is.

#include "engine/core/colour.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/display_manager.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/player.h"
#include "game/run/actors/player_support.h"
#include "game/run/level.h"

#include <cstdint>

namespace Scenery
{
using ActorWorld::ScrollOffset;
using ActorWorld::Whole::HalfHeight;
using ActorWorld::Whole::HalfWidth;

// Where a level x lies against the visibility band: half the screen plus 64 on either side.
enum class Band
{
    Left,
    Inside,
    Right,
};

inline Band BandOf(float screenX)
{
    const float edge = static_cast<float>(HalfWidth() + 64);
    if (screenX < -edge)
        return Band::Left;
    return screenX > edge ? Band::Right : Band::Inside;
}

// The level position as drawn: the level's scroll, shake and recoil, and the transition's drop
// while the hero's transition runs.
inline _Vector2<float> DrawPosition(GameContext& game, const _Vector2<float>& position)
{
    const Level* level = PlayerSupport::LevelOf(game);
    const _Vector2<float> offsets = level != nullptr ? level->GetAllOffsets() : _Vector2<float>(0.0f, 0.0f);
    _Vector2<float> at(position.x + offsets.x, position.y + offsets.y);
    if (Player::runRecord.transitionStarted)
        at.y += Player::runRecord.transitionOffset;
    return at;
}

// One alpha-blended quad; nothing without a texture or a batch.
inline void Queue(GameContext& game, int layer, const Plinth::SmartPtr<Plinth::Texture2D>& texture, const _Vector2<float>& at,
                  Colour colour, float width, float height, float uFrom, float uTo, float vFrom, float vTo,
                  float rotation = 0.0f)
{
    Batch* batch = game.GetBatch();
    if (batch == nullptr || !texture)
        return;
    batch->Add(layer, texture, at, colour, width, height, uFrom, uTo, vFrom, vTo, rotation,
               Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}

// A fresh draw of the shared gameplay generator, in [0, 1].
inline float Unit()
{
    return static_cast<float>(MathHelper::mt.genrand_real1());
}

// A whole number 0 to 99 (100 only for a draw of exactly 1).
inline int32_t Percent()
{
    return static_cast<int32_t>(MathHelper::mt.genrand_real1() * 100.0);
}

// n mod m of a fresh integer draw n.
inline int32_t DrawMod(int32_t m)
{
    return MathHelper::mt.genrand_int31() % m;
}
} // namespace Scenery
