#pragma once

// The small questions every actor asks of the world it runs in: which level, how far it has
// scrolled and shaken, where the hero is, and the half screen its positions are measured from.
// Each answers for a game that has no level or hero too, so actors run in scenes without one.

#include "engine/core/vector.h"
#include "game/core/game_context.h"
#include "game/core/game_rect.h"
#include "game/core/logical_window.h"
#include "game/run/actors/player.h"
#include "game/run/level.h"

#include <cmath>

namespace ActorWorld
{
using Vec = _Vector2<float>;

// The game's level, else the level made last (tests drive a level the game does not own).
inline Level* LevelOf(GameContext& game)
{
    return game.GetLevel() != nullptr ? game.GetLevel() : Level::GetCurrent();
}

inline float ScrollOffset(GameContext& game)
{
    const Level* level = LevelOf(game);
    return level != nullptr ? level->GetScrollPosition().x : 0.0f;
}

inline float LevelSpeed(GameContext& game)
{
    const Level* level = LevelOf(game);
    return level != nullptr ? level->Velocity() : 0.0f;
}

// The level's scroll, shake and recoil offsets together.
inline Vec DrawOffsets(GameContext& game)
{
    const Level* level = LevelOf(game);
    return level != nullptr ? level->GetAllOffsets() : Vec(0.0f, 0.0f);
}

// The recoil shake alone, which the shots add to what they draw.
inline Vec Recoil(GameContext& game)
{
    const Level* level = LevelOf(game);
    if (level == nullptr || !level->IsRecoiling())
        return Vec(0.0f, 0.0f);
    return level->RecoilOffset();
}

// The game's hero, else the hero made last (tests drive a hero the game was not told of).
inline Player* HeroOf(GameContext& game)
{
    Actor* actor = game.GetPlayer();
    if (actor == nullptr || actor->type != ActorPlayer)
        actor = Player::GetCurrent();
    return actor != nullptr && actor->type == ActorPlayer ? static_cast<Player*>(actor) : nullptr;
}

inline float HalfWidth()
{
    return g_logicalWindowSize.width * 0.5f;
}

inline float HalfHeight()
{
    return g_logicalWindowSize.height * 0.5f;
}

// The half screen in whole points, for the pixel rectangles of touches and draws.
namespace Whole
{
inline int HalfWidth()
{
    return TruncateToInt(g_logicalWindowSize.width * 0.5f);
}

inline int HalfHeight()
{
    return TruncateToInt(g_logicalWindowSize.height * 0.5f);
}
} // namespace Whole

inline Vec Plus(const Vec& a, const Vec& b)
{
    return Vec(a.x + b.x, a.y + b.y);
}

// Degrees from straight up, clockwise, at a length.
inline Vec Direction(float degrees, float length)
{
    constexpr float c_degrees = 3.14159265358979323846f / 180.0f;
    return Vec(std::sin(degrees * c_degrees) * length, std::cos(degrees * c_degrees) * length);
}
} // namespace ActorWorld
