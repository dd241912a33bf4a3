#pragma once

// What the hero's files share: the frame step, the level and the controls of a game, each with the
// answer of a game that has none.

#include "game/core/game_context.h"
#include "game/core/input.h"
#include "game/run/actors/actor_world.h"
#include "game/run/level.h"

namespace PlayerSupport
{
// Seconds of logic in the game's frame.
inline float Step(const GameContext& game)
{
    return game.m_fixedStep;
}

using ActorWorld::LevelOf;

// The game's controls; a game without them reads its touches through a plain reader.
inline Input& InputOf(GameContext& game)
{
    static Input s_reader;
    return game.GetInput() != nullptr ? *game.GetInput() : s_reader;
}

inline bool JumpPressed(GameContext& game)
{
    return InputOf(game).IsJumpPressed(game);
}

inline bool JumpHeld(GameContext& game)
{
    return InputOf(game).IsJumpHeld(game);
}

inline bool FirePressed(GameContext& game)
{
    return InputOf(game).IsFirePressed(game);
}

inline bool FireHeld(GameContext& game)
{
    return InputOf(game).IsFireHeld(game);
}
} // namespace PlayerSupport
