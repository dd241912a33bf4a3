#pragma once

// For the particle tests: the game's texture that never reaches GL, and a bare game whose
// step is an exact binary fraction (125 ms) with the particle pools made and cleared around it.

#include "game/core/game_core_test_support.h"
#include "game/economy/economy_test_support.h"
#include "game/run/actors/particle_system.h"

#include <cstdint>

namespace ParticleTest
{
using GameCoreTest::MakeTexture;

struct ParticleRig
{
    static constexpr float c_stepMs = 125.0f;

    ParticleRig()
    {
        game.m_fixedStep = c_stepMs / 1000.0f;
        Particle::HeapCreate();
        ParticleEmitter::HeapCreate();
    }
    ~ParticleRig()
    {
        ParticleManager::Clear();
        ParticleEmitter::HeapDestroy();
        Particle::HeapDestroy();
    }
    ParticleRig(const ParticleRig&) = delete;
    ParticleRig& operator=(const ParticleRig&) = delete;

    // A still, straight emitter with storage: no speed, no spread, no rotation.
    static ParticleEmitter* Make(float duration, int32_t burst, float life, float fadeMs = 0.0f)
    {
        auto* emitter = new ParticleEmitter(MakeTexture(16, 16), _Vector2<float>(0.0f, 0.0f), duration, burst, 0.0f,
                                            1.0f, 0.0f, 0.0f, true);
        emitter->lifeTime = life;
        emitter->fadeTime = fadeMs;
        emitter->ScaleSet(1.0f, 1.0f, 1.0f, 1.0f);
        return emitter;
    }

    EconomyTest::TestGameContext game;
};
} // namespace ParticleTest
