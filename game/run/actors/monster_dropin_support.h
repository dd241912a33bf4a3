#pragma once

// What the monsters that come from above (vampire, mummy, Gloopling, bomb, poison cloud) share
// beside the monster base: the frame step, the level's scroll and speed, rolls, their sounds
// (through the hero's player, so tests hear them), the main-menu walker's set-up and the bat
// burst of a dying vampire or cloud. Main thread only.

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/texture.h"
#include "game/core/game_context.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/monster_ground.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/actors/player.h"
#include "game/run/actors/record_fields.h"
#include "game/run/level.h"

#include <cstdint>
#include <cstring>

namespace MonsterDropIn
{
// What every monster class shares with the ground ones.
using GroundMonster::DrawOffsets;
using GroundMonster::Scroll;
using GroundMonster::SetUpMenuWalker;
using GroundMonster::SpeedUnit;
using Vec = _Vector2<float>;

// Effect ids of the game's sound table.
enum Effect : int
{
    EffectMummyDie = 4,
    EffectEnemyFall = 5,
    EffectVampireDie = 6,
    EffectZombieFallHit = 7,
    EffectFlyingVampire = 96,
    EffectMummyGasFirst = 123,
    EffectMummyGasLast = 125,
    EffectGlooplingAppearFirst = 137,
    EffectGlooplingAppearLast = 139,
    EffectGlooplingDeathFirst = 140,
    EffectGlooplingDeathLast = 142,
    EffectBombExplode = 153,
    EffectBombBounceFirst = 154,
    EffectBombBounceLast = 156,
    EffectBombFuse = 157,
};

// Seconds of logic in the game's frame.
inline float FrameStep(const GameContext& game)
{
    return Monster::Dt(game);
}

using ActorWorld::LevelOf;
using ActorWorld::LevelSpeed;

inline float ScreenWidth()
{
    return g_logicalWindowSize.width;
}

inline float ScreenHeight()
{
    return g_logicalWindowSize.height;
}

// The integer part, held to the int range (0 for a value that is not a number).
inline int32_t Truncate(float value)
{
    if (!(value == value))
        return 0;
    if (value <= -2147483520.0f)
        return INT32_MIN;
    if (value >= 2147483520.0f)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// A random number 0 to n - 1 of the 31-bit generator.
inline int32_t RandomBelow(int32_t n)
{
    return n > 0 ? static_cast<int32_t>(MathHelper::mt.genrand_int31() % static_cast<uint32_t>(n)) : 0;
}

// One fifth of the monsters' speed range: walking speeds are whole multiples of it.
inline Plinth::PlinthSound* PlayEffect(GameContext& game, int effect)
{
    return Player::PlayEffect(game, effect, 0);
}

inline Plinth::PlinthSound* PlayEffectRnd(GameContext& game, int first, int last)
{
    return Player::PlayEffectRnd(game, nullptr, first, last);
}

// Hands a held sound back to the front end as the effect it plays, and forgets it.
inline void ReleaseSound(GameContext& game, Plinth::PlinthSound*& sound, int effect)
{
    Player::ReleaseEffect(game, sound, effect);
}

// The batch layer of a menu walker, from its classValue.
inline int MenuWalkerLayer(const Monster& monster)
{
    const float across = monster.classValue < 0.0f ? -monster.classValue : monster.classValue;
    return Truncate(across / (IsiPadResolution() ? 16.0f : 8.0f)) + 4;
}

// The bats a dying vampire (or cloud) lets loose, registered with the particle manager; the
// emitter, or null when the manager could not keep it.
inline ParticleEmitter* BurstBats(const Plinth::SmartPtr<Plinth::Texture2D>& texture, const Vec& at,
                                  bool demo)
{
    ParticleEmitter* bats = ParticleTemplates_Create(texture, PARTICLE_BATS, at);
    if (bats == nullptr)
        return nullptr;
    bats->angle = demo ? 90.0f : Settings::BATS_BURST_ANGLE;
    bats->spread = Settings::BATS_BURST_SPREAD;
    bats->radiusMin = Settings::BATS_BURST_RADIUS_MIN;
    bats->radiusMax = Settings::BATS_BURST_RADIUS_MAX;
    ParticleManager::Add(bats);
    return ParticleManager::IsValid(bats) ? bats : nullptr;
}

// Little-endian fields of the classes' records after the monster's.
using RecordFields::GetFloat;
using RecordFields::GetInt;
using RecordFields::PutFloat;
using RecordFields::PutInt;

} // namespace MonsterDropIn
