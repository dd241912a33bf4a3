#pragma once

// What the ground monsters (zombie, demon, yeti, werewolf) share beyond the monster base: the
// speed unit their walking speeds are counted in, the menu walker's layer offset, the trigger that
// brings a hidden one out, their sounds, sprite-cell quads, death bursts and their records' bytes.

#include "engine/core/colour.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"

#include <cstdint>
#include <cstring>

class GameContext;
class Monster;
class ParticleEmitter;
namespace Plinth
{
class PlinthSound;
class Texture2D;
} // namespace Plinth

namespace GroundMonster
{
// The sound effects the four classes play, by the game's effect number.
enum Effect : int32_t
{
    EffectEnemyFall = 5,
    EffectZombieFallHit = 7,
    EffectDemonDieFirst = 50,
    EffectDemonDieLast = 52,
    EffectDemonSpawnFirst = 55,
    EffectDemonSpawnLast = 56,
    EffectZombieSpawn = 57,
    EffectZombieDie = 58,
    EffectYetiSpawnFirst = 97,
    EffectYetiSpawnLast = 98,
    EffectYetiDieFirst = 99,
    EffectYetiDieLast = 100,
    EffectDemonFireLoop = 122,
};

// The level's horizontal scroll (a level x plus it is a screen x), 0 without a level.
float Scroll(GameContext& game);
// The level's draw offsets (scroll, shake, recoil), zero without a level.
_Vector2<float> DrawOffsets(GameContext& game);

// A fifth of the tuning's walking-speed range: the unit the walking speeds count in.
float SpeedUnit();
// u x k for k from 1 to 5.
float RollWalkSpeed();
// A main-menu walker's negative offset, a multiple of 8 below 32 (16 below 64 on tablets).
float RollWalkerOffset();
// The main-menu walker: waits in Idle, then walks across the menu at that offset, which also picks
// its batch layer.
void SetUpMenuWalker(Monster& monster);

// Whether the hero is within `distance` ahead of the monster: the monster's screen x less the
// hero's x; a display monster always counts as reached.
bool HeroWithin(GameContext& game, const Monster& monster, float distance);
// The hero is dead with lives left (a revive is coming).
bool HeroDeadWithLives(GameContext& game);

// The sound effect, or null when the game has no sound front end or it refuses.
Plinth::PlinthSound* Play(GameContext& game, int effect, int maximum = 0);
// One effect of the range, the choice drawn from the shared generator whether or not a sound
// plays, so that sound does not change the run's rolls.
Plinth::PlinthSound* PlayOneOf(GameContext& game, int first, int last);
// Fades the sound out while its channel still plays that effect: a channel freed since may carry
// another sound by now.
void FadeOut(GameContext& game, Plinth::PlinthSound* sound, int effect, float fadeSeconds);
// Hands the loop sound back as the falling whistle it is and forgets it.
void ReleaseLoopSound(GameContext& game, Monster& monster);

// One quad of a sheet's cell through the game's batch with alpha blending; width may be
// negative to mirror.
void QueueCell(GameContext& game, int layer, const Plinth::SmartPtr<Plinth::Texture2D>& texture, const _Vector2<float>& at,
               float width, float height, float u0, float u1, float v0, float v1, float rotation = 0.0f,
               Colour colour = Colour::White);

// A death burst copied from a particle template at the point, aimed and spread as told and handed
// to the particle manager; the emitter, or null when none could be had.
ParticleEmitter* DeathBurst(const Plinth::SmartPtr<Plinth::Texture2D>& texture, int templateId,
                            const _Vector2<float>& at, float angle, float spread, float radiusMin, float radiusMax);

// A class's record after the monster's: little-endian fields into a fixed buffer, written with one
// call; reading takes them back in the same order. Past the buffer's end nothing is written and
// reads give 0.
template <int Size>
struct ClassRecord
{
    unsigned char bytes[Size] = {};
    int at = 0;

    void PutWord(uint32_t word)
    {
        for (int shift = 0; shift < 32 && at < Size; shift += 8)
            bytes[at++] = static_cast<unsigned char>((word >> shift) & 0xFFu);
    }
    void PutInt(int32_t value) { PutWord(static_cast<uint32_t>(value)); }
    void PutFloat(float value)
    {
        uint32_t word = 0;
        static_assert(sizeof(word) == sizeof(value));
        std::memcpy(&word, &value, sizeof(word));
        PutWord(word);
    }
    // A flag and its three padding bytes.
    void PutFlag(bool value)
    {
        PutWord(value ? 1u : 0u);
    }
    uint32_t TakeWord()
    {
        uint32_t word = 0;
        for (int shift = 0; shift < 32 && at < Size; shift += 8)
            word |= static_cast<uint32_t>(bytes[at++]) << shift;
        return word;
    }
    int32_t TakeInt() { return static_cast<int32_t>(TakeWord()); }
    float TakeFloat()
    {
        const uint32_t word = TakeWord();
        float value = 0.0f;
        std::memcpy(&value, &word, sizeof(value));
        return value;
    }
    bool TakeFlag() { return (TakeWord() & 0xFFu) != 0; }
};

} // namespace GroundMonster
