/*
 * Gives the ground monsters common helpers as free functions over the game context and a monster,
 * keeping no state here. The rolls for speed, menu offset and sound choice draw from the one
 * shared generator, MathHelper::mt, so adding, dropping or reordering a draw shifts the rolls that
 * follow it. A missing hero, sound front end, batch or burst is tolerated: the helper does nothing
 * or returns null, false or a default. Sound handles and bursts are checked with IsValid before
 * use, since their owner may have let them go in the meantime.
 */
#include "game/run/actors/monster_ground.h"

#include "engine/audio/plinth_sound.h"
#include "engine/render/display_manager.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/actors/player.h"
#include "game/run/level.h"

namespace GroundMonster
{
namespace
{
using ActorWorld::HeroOf;
using ActorWorld::LevelOf;

} // namespace

float Scroll(GameContext& game)
{
    return ActorWorld::ScrollOffset(game);
}

_Vector2<float> DrawOffsets(GameContext& game)
{
    return ActorWorld::DrawOffsets(game);
}

float SpeedUnit()
{
    // The minimum only narrows the range and is not added back: 50 and 150 give a unit of 20, so
    // walking speeds run from 20 to 100.
    return (Settings::MONSTER_MAX_SPEED - Settings::MONSTER_MIN_SPEED) / 5.0f;
}

float RollWalkSpeed()
{
    const int32_t k = 1 + static_cast<int32_t>(MathHelper::mt.genrand_int31() % 5);
    return SpeedUnit() * static_cast<float>(k);
}

float RollWalkerOffset()
{
    const bool tablet = IsiPadResolution();
    const int32_t modulus = tablet ? 64 : 32;
    const int32_t step = tablet ? 16 : 8;
    const int32_t r = static_cast<int32_t>(MathHelper::mt.genrand_int31() % modulus);
    // The integer division comes first and rounds down to a whole step: 29 / 8 * 8 is 24, so the
    // offset is -24.
    return -static_cast<float>(r / step * step);
}

void SetUpMenuWalker(Monster& monster)
{
    monster.state = Monster::StateIdle;
    monster.nextState = Monster::StateDemoWalk;
    monster.demo = true;
    monster.classValue = RollWalkerOffset();
}

bool HeroWithin(GameContext& game, const Monster& monster, float distance)
{
    // A menu walker counts as 0 away without looking for a hero, so a negative distance still
    // fails.
    if (monster.demo)
        return 0.0f <= distance;
    const Player* hero = HeroOf(game);
    const float heroX = hero != nullptr ? hero->GetPosition().x : 0.0f;
    // The test is one-sided: a monster already behind the hero gives a negative difference and
    // passes too. At x 300 with scroll -100 and the hero at 120 the difference is 80.
    return monster.position.x + Scroll(game) - heroX <= distance;
}

bool HeroDeadWithLives(GameContext& game)
{
    const Player* hero = HeroOf(game);
    return hero != nullptr && hero->currentState == Player::StateDead && hero->lives > 0;
}

Plinth::PlinthSound* Play(GameContext& game, int effect, int maximum)
{
    GameSound* sound = game.GetGameSound();
    return sound != nullptr ? sound->PlayEffect(effect, maximum) : nullptr;
}

Plinth::PlinthSound* PlayOneOf(GameContext& game, int first, int last)
{
    const uint32_t range = static_cast<uint32_t>(last - first + 1);
    const int effect = first + static_cast<int>(MathHelper::mt.genrand_int31() % range);
    return Play(game, effect);
}

void FadeOut(GameContext& game, Plinth::PlinthSound* sound, int effect, float fadeSeconds)
{
    GameSound* sounds = game.GetGameSound();
    // Every handle of the front end's channels is a mixer sound.
    if (sound != nullptr && sounds != nullptr && sounds->IsValid(sound, effect))
        static_cast<Plinth::PlinthSoundPAM*>(sound)->Stop(fadeSeconds);
}

void ReleaseLoopSound(GameContext& game, Monster& monster)
{
    if (monster.loopSound == nullptr)
        return;
    GameSound* sound = game.GetGameSound();
    if (sound != nullptr && sound->IsValid(monster.loopSound, EffectEnemyFall))
        sound->Release(monster.loopSound, EffectEnemyFall);
    // Cleared even when the handle was no longer valid, so a stale pointer cannot be released by a
    // second call.
    monster.loopSound = nullptr;
    monster.loopSoundEffect = -1;
}

void QueueCell(GameContext& game, int layer, const Plinth::SmartPtr<Plinth::Texture2D>& texture, const _Vector2<float>& at,
               float width, float height, float u0, float u1, float v0, float v1, float rotation, Colour colour)
{
    Batch* batch = game.GetBatch();
    if (batch == nullptr || !texture)
        return;
    batch->Add(layer, texture, at, colour, width, height, u0, u1, v0, v1, rotation,
               Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}

ParticleEmitter* DeathBurst(const Plinth::SmartPtr<Plinth::Texture2D>& texture, int templateId,
                            const _Vector2<float>& at, float angle, float spread, float radiusMin, float radiusMax)
{
    ParticleEmitter* burst = ParticleTemplates_Create(texture, templateId, at);
    if (burst == nullptr)
        return nullptr;
    burst->angle = angle;
    burst->spread = spread;
    burst->radiusMin = radiusMin;
    burst->radiusMax = radiusMax;
    ParticleManager::Add(burst);
    // A full manager deletes what it cannot take.
    return ParticleManager::IsValid(burst) ? burst : nullptr;
}

} // namespace GroundMonster
