#pragma once

// For the particle tests: a texture of a given size that never reaches GL, and a bare game whose
// step is an exact binary fraction (125 ms) with the particle pools made and cleared around it.

#include "engine/render/texture.h"
#include "game/actors/particle_system.h"
#include "game/core/game.h"

#include <cstdint>

namespace ParticleTest
{
class SizedTexture : public Plinth::Texture2D
{
public:
    SizedTexture(unsigned width, unsigned height)
        : Plinth::Internal::ProfiledResourceInternal(Plinth::TextureResourceName), Plinth::Texture2D(1)
    {
        static uint32_t s_nextId = 0x6B000000u;
        m_id = ++s_nextId;
        m_dataInfo.m_width = static_cast<uint16_t>(width);
        m_dataInfo.m_height = static_cast<uint16_t>(height);
        AutoInstanceDecrementDelayedAdd();
    }
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return m_id; }
    uint32_t GetHandle() override { return 0; }

private:
    uint32_t m_id;
};

inline Plinth::SmartPtr<Plinth::Texture2D> MakeTexture(unsigned width, unsigned height)
{
    return Plinth::SmartPtr<Plinth::Texture2D>(new SizedTexture(width, height));
}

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

    Game game;
};
} // namespace ParticleTest
