#pragma once

// The thirteen prepared emitters every sprite effect is copied from, built once at start-up from
// the group-7 tuning values. Main thread only.

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"

#include <cstdint>

class ParticleEmitter;
namespace Plinth
{
class Texture2D;
}

enum ParticleTemplateId : int32_t
{
    PARTICLE_PUDDLE = 0,
    PARTICLE_BONE = 1,
    PARTICLE_LEAF = 2,
    PARTICLE_PAPER1 = 3,
    PARTICLE_PAPER2 = 4,
    PARTICLE_BATS = 5,
    PARTICLE_SAND = 6,
    PARTICLE_PUFF = 7,
    PARTICLE_RISE = 8,
    PARTICLE_TRAIL = 9,
    PARTICLE_SPARK = 10,
    PARTICLE_SPARKLE = 11,
    PARTICLE_YETI_DEATH = 12,
    PARTICLE_TEMPLATE_COUNT = 13,
};

extern ParticleEmitter* particleTemplates[PARTICLE_TEMPLATE_COUNT];

// Reads the tuning values as they stand: call after the tuning file has loaded. A second call
// rebuilds the templates.
void ParticleTemplates_Init();
void ParticleTemplates_Deinit();
// A copy of the template with storage of its own, the texture and the position; the caller owns
// it until ParticleManager::Add. Null for an id outside 0 to 12, a template not built, or when no
// emitter can be had.
ParticleEmitter* ParticleTemplates_Create(const Plinth::SmartPtr<Plinth::Texture2D>& texture, int32_t id,
                                          const _Vector2<float>& position);
